#include "devservice/DevService.h"

#include "devservice/ControlApi.h"
#include "devservice/DemoApi.h"
#include "devservice/FileServer.h"
#include "devservice/LoginApi.h"
#include "devservice/PageHub.h"
#include "devservice/SessionServer.h"
#include "devservice/StaticPages.h"

#include <httplib.h>

#include <QCryptographicHash>
#include <QFile>

#include <chrono>
#include <filesystem>

namespace devservice {

namespace {

// A file of the demo folder that lies beside the pages folder, as installed and in the sources.
std::string besidePages(const std::string& pagesDir, const char* name)
{
    if (pagesDir.empty())
        return {};
    std::filesystem::path pages = std::filesystem::path(pagesDir).lexically_normal();
    if (pages.filename().empty())
        pages = pages.parent_path();
    return (pages.parent_path() / "demo" / name).string();
}

// The MD5 of a file as 32 hexadecimal digits; empty when it cannot be read.
std::string md5Of(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    QCryptographicHash md5(QCryptographicHash::Md5);
    if (!file.open(QIODevice::ReadOnly) || !md5.addData(&file))
        return {};
    return md5.result().toHex().toStdString();
}

} // namespace

DevService::DevService(DevServiceOptions options)
    : m_options(std::move(options))
    , m_log(m_options.logPath)
    , m_http(std::make_unique<httplib::Server>())
    , m_session(std::make_unique<SessionServer>(m_log))
    , m_pages(std::make_unique<PageHub>(m_log))
{
    // A browser keeps several connections open and stalled test transfers hold theirs for
    // seconds: the default pool of eight threads would starve.
    m_http->new_task_queue = [] { return new httplib::ThreadPool(64); };
    m_http->set_keep_alive_max_count(1000);
    // A paused download stops reading for as long as the seller likes. Like common web servers
    // (a minute), the service waits that long for a client to take more before it gives up.
    m_http->set_write_timeout(60, 0);
}

DevService::~DevService()
{
    m_pages->stop();
    stopBackground();
    if (m_secondHttp)
        m_secondHttp->stop();
    if (m_secondThread.joinable())
        m_secondThread.join();
}

bool DevService::start(std::string* error)
{
    if (!m_session->start(m_options.bindAddress, m_options.sessionPort, error))
        return false;
    ControlApi::install(*m_http, *m_session, m_log);
    m_pages->install(*m_http);
    m_demo = std::make_unique<DemoApi>(
        m_options.cataloguePath.empty() ? besidePages(m_options.pagesDir, "catalogue.json") : m_options.cataloguePath,
        m_options.usersPath.empty() ? besidePages(m_options.pagesDir, "users.json") : m_options.usersPath, m_log);
    m_demo->install(*m_http);
    if (!m_options.usersPath.empty())
        LoginApi::install(*m_http, m_options.usersPath, *m_session, m_log);
    // Before the pages: their route takes every GET.
    if (!m_options.filesDir.empty())
        FileServer::install(*m_http, m_options.filesDir, m_log);
    StaticPages::install(*m_http, m_options.pagesDir, m_log);
    if (m_options.httpPort == 0) {
        m_httpPort = m_http->bind_to_any_port(m_options.bindAddress);
    } else if (m_http->bind_to_port(m_options.bindAddress, m_options.httpPort)) {
        m_httpPort = m_options.httpPort;
    } else {
        m_httpPort = -1;
    }
    if (m_httpPort <= 0) {
        *error = "cannot bind the HTTP port " + std::to_string(m_options.httpPort);
        return false;
    }
    // The update package of the offers, and the shell program checks must name.
    m_session->setPackageUrl("http://" + m_options.bindAddress + ":" + std::to_string(m_httpPort) + "/files/update/"
                             + kUpdatePackageName);
    if (!m_options.shellProgram.empty())
        m_session->setShellDigest(md5Of(m_options.shellProgram));
    if (m_options.demoNewsSeconds > 0) {
        // Three news messages, so the popup's paging shows; the first has no type of its own.
        const std::string origin = "http://" + m_options.bindAddress + ":" + std::to_string(m_httpPort);
        const struct
        {
            const char* title;
            const char* content;
            const char* link;
            const char* typeName;
        } news[] = {
            { "双十二大促备战指南", "活动报名、库存检查、客服话术，一篇讲清楚。点击查看详情。", "/Help/Index", "" },
            { "批量上架工具 2.0 上线", "支持一次导入五百个商品，主图自动压缩，上架更快。", "/RIRororiva/Index",
              "软件更新" },
            { "本周直播课：店铺流量诊断", "周四晚八点，讲师在线答疑，带上你的店铺数据来。", "/Course/Index", "课程" },
        };
        Json::Value messages(Json::arrayValue);
        for (const auto& item : news) {
            Json::Value message(Json::objectValue);
            message["Title"] = item.title;
            message["Content"] = item.content;
            message["Link"] = origin + item.link;
            message["TypeName"] = item.typeName;
            messages.append(message);
        }
        m_session->setDemoNews(m_options.demoNewsSeconds, messages);
    }
    if (m_options.offerUpdateOnce) {
        Json::Value offer(Json::objectValue);
        offer["offer"] = "optional";
        offer["once"] = true;
        m_session->changeUpdateAnswer(offer);
    }
    if (!m_options.secondOriginAddress.empty()) {
        m_secondHttp = std::make_unique<httplib::Server>();
        StaticPages::install(*m_secondHttp, m_options.pagesDir, m_log);
        m_secondPort = m_secondHttp->bind_to_any_port(m_options.secondOriginAddress);
        if (m_secondPort <= 0) {
            *error = "cannot bind the second origin on " + m_options.secondOriginAddress;
            return false;
        }
        m_secondThread = std::thread([this] { m_secondHttp->listen_after_bind(); });
    }
    return true;
}

std::string DevService::secondOrigin() const
{
    if (m_secondPort <= 0)
        return {};
    return "http://" + m_options.secondOriginAddress + ":" + std::to_string(m_secondPort) + "/";
}

void DevService::run()
{
    m_http->listen_after_bind();
}

void DevService::stop()
{
    // Only flags and the HTTP server: this runs from the signal handler. The session port closes
    // when the service object goes.
    m_pages->stop();
    m_http->stop();
}

void DevService::runInBackground()
{
    if (m_background.joinable())
        return;
    m_background = std::thread([this] { run(); });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_http->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void DevService::stopBackground()
{
    if (!m_background.joinable())
        return;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_http->is_running() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop();
    m_background.join();
}

int DevService::sessionPort() const
{
    return m_session->port();
}

} // namespace devservice
