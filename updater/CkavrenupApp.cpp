#include "updater/CkavrenupApp.h"

#include "platform/ExeDir.h"
#include "platform/HostLookup.h"
#include "platform/LastChance.h"
#include "platform/Process.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/Trace.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/SystemServices.h"
#include "widgets/CTraButton.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace updater {

namespace {

const QString kCaption = QStringLiteral("工具箱提示");

} // namespace

CkavrenupApp::Start CkavrenupApp::decide(platform::SingleInstance::Result instance, bool shellExists,
                                         bool shellReadable)
{
    // A lock that cannot be made does not stop the update check.
    if (instance == platform::SingleInstance::Result::HeldByOther)
        return Start::AlreadyRunning;
    if (!shellExists)
        return Start::ShellMissing;
    if (!shellReadable)
        return Start::ShellUnreadable;
    return Start::HandOver;
}

int CkavrenupApp::initInstance()
{
    platform::LastChance::install(
        QStringLiteral("Kavren工具箱：获取数据出现异常,请检查网络连接是否正常"), [](const QString& text) {
            platform::Prompts::messageBox(nullptr, kCaption, text, platform::Prompts::Buttons::Ok);
        });
    // The updater's image buttons show the pointing hand; the shell's keep the arrow.
    widgets::CTraButton::setHandCursor(true);

    platform::SingleInstance instance(QStringLiteral("MyKavrensoftUpMutex"));
    const platform::SingleInstance::Result held = instance.acquire();
    if (held == platform::SingleInstance::Result::HeldByOther)
        platform::Process::endNow(0);

    if (platform::ExeDir::path().isEmpty())
        platform::Process::endNow(0);
    const QString serviceAddress = platform::HostLookup::serviceAddress();
    platform::Trace::event(QStringLiteral("service-address"), serviceAddress);
    const QString shellPath = platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavrenbox")));

    switch (decide(held, QFileInfo::exists(shellPath), QFileInfo(shellPath).isReadable())) {
    case Start::AlreadyRunning:
        platform::Process::endNow(0);
    case Start::ShellMissing:
        platform::Prompts::messageBox(nullptr, kCaption, QStringLiteral("缺失主程序，请到官网下载最新版Kavren工具箱！"),
                                      platform::Prompts::Buttons::Ok);
        platform::systemServices().desktop->openUrl(QUrl(platform::ServiceConfig::supportSite()));
        platform::Process::endNow(0);
    case Start::ShellUnreadable:
        platform::Prompts::messageBox(nullptr, kCaption, QStringLiteral("您没有读取文件 %1 的权限.").arg(shellPath),
                                      platform::Prompts::Buttons::Ok);
        platform::Process::endNow(1);
    case Start::HandOver:
        startShell(shellPath);
    }
    return 0;
}

QString CkavrenupApp::shellCommandLine(const QString& shellPath)
{
    return QLatin1Char('"') + shellPath + QLatin1Char('"') + QLatin1String(" /start");
}

void CkavrenupApp::startShell(const QString& shellPath)
{
    QStringList parts = QProcess::splitCommand(shellCommandLine(shellPath));
    const QString program = parts.takeFirst();
    platform::Trace::event(QStringLiteral("start-shell"), shellCommandLine(shellPath));
    if (!platform::Process::startDetached(program, parts, platform::ExeDir::path()))
        platform::systemServices().desktop->openUrl(QUrl::fromLocalFile(shellPath));
    platform::Process::endNow(1);
}

} // namespace updater
