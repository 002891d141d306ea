/*
 * Runs the updater's start-up from lock to hand-over. It takes the single-instance lock, finds the
 * service address, and sends one update-check request that carries the shell's MD5, the MAC
 * address and the running version. From the answer it either reports a lost service, offers an
 * update (a package-manager message, or the update dialog), or uses decide() to start the shell or
 * explain why it cannot. The "boxupdate.ini" file in the data folder is shared state: clientDigest
 * keeps its digest cache there and keepUpdateUrl keeps the answer's update address. clientDigest
 * must run before the request is built, and decide() is reached only when no update path ended the
 * process first.
 */
#include "updater/CkavrenupApp.h"

#include "platform/DataDir.h"
#include "platform/ExeDir.h"
#include "platform/HostLookup.h"
#include "platform/LastChance.h"
#include "platform/MacAddress.h"
#include "platform/Process.h"
#include "platform/ProfileFile.h"
#include "platform/ServiceConfig.h"
#include "platform/SingleInstance.h"
#include "platform/Trace.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/SystemServices.h"
#include "session/ReadResult.h"
#include "session/UpdateCheckAnswer.h"
#include "session/UpdateCheckRequest.h"
#include "session/UpdateExchange.h"
#include "updater/CkavrenupDlg.h"
#include "updater/PackageSignature.h"
#include "updater/UpdateDecision.h"
#include "widgets/CTraButton.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <sys/stat.h>

namespace updater {

namespace {

// The title of every message box this file shows.
const QString kCaption = QStringLiteral("工具箱提示");

// Opens the support address from ServiceConfig through the desktop service; called after the
// service and start-up error messages.
void openSupportSite()
{
    platform::systemServices().desktop->openUrl(QUrl(platform::ServiceConfig::supportSite()));
}

} // namespace

// The checks run in a fixed order, so the first failing one names the result. For example, a
// validated but missing shell gives ShellMissing, and an existing shell that fails both validation
// and reading gives ValidationFailed.
CkavrenupApp::Start CkavrenupApp::decide(platform::SingleInstance::Result instance, bool shellExists, bool validated,
                                         bool shellReadable)
{
    // A lock that cannot be made does not stop the update check.
    if (instance == platform::SingleInstance::Result::HeldByOther)
        return Start::AlreadyRunning;
    if (!shellExists)
        return Start::ShellMissing;
    if (!validated)
        return Start::ValidationFailed;
    if (!shellReadable)
        return Start::ShellUnreadable;
    return Start::HandOver;
}

QString CkavrenupApp::clientDigest(const QString& shellPath, const QString& dataDir)
{
    // What tells this file's content for the kept digest: the file, its size and its change
    // time (which any write moves, and which no tool can set back).
    struct stat st
    {
    };
    // A path that cannot be stat'ed, or is not a regular file, gives an empty digest, and nothing
    // is written to the cache.
    if (::stat(QFile::encodeName(shellPath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Device, inode, size and change time as seconds and nanoseconds. For example, device 2049,
    // inode 1234, size 5242880 and ctime 100 s plus 42 ns give "2049 1234 5242880 100.42". The
    // stamp is only compared for equality, never parsed.
    const QString stamp = QStringLiteral("%1 %2 %3 %4.%5")
                              .arg(static_cast<qulonglong>(st.st_dev))
                              .arg(static_cast<qulonglong>(st.st_ino))
                              .arg(static_cast<qlonglong>(st.st_size))
                              .arg(static_cast<qlonglong>(st.st_ctim.tv_sec))
                              .arg(static_cast<qlonglong>(st.st_ctim.tv_nsec));
    const QString kept = dataDir + QStringLiteral("/boxupdate.ini");
    const QString section = QStringLiteral("ClientDigest");
    const QString keptDigest = platform::ProfileFile::read(kept, section, QStringLiteral("md5"), QString());
    // The cached digest is used only when it has the full 32 characters and the kept stamp matches
    // this one exactly. Any other case falls through to reading the whole file again.
    if (keptDigest.size() == 32
        && platform::ProfileFile::read(kept, section, QStringLiteral("stamp"), QString()) == stamp)
        return keptDigest;
    QFile shell(shellPath);
    QCryptographicHash md5(QCryptographicHash::Md5);
    // A failed open or read returns empty and leaves the cached entries as they were.
    if (!shell.open(QIODevice::ReadOnly) || !md5.addData(&shell))
        return {};
    // toHex gives lowercase hexadecimal digits, 32 of them for an MD5.
    const QString digest = QString::fromLatin1(md5.result().toHex());
    // Both keys go to the same section, so the next start compares against this stamp and digest
    // pair.
    platform::ProfileFile::write(kept, section, QStringLiteral("stamp"), stamp);
    platform::ProfileFile::write(kept, section, QStringLiteral("md5"), digest);
    return digest;
}

void CkavrenupApp::keepUpdateUrl(const QString& dataDir, const QString& url)
{
    // Same file as the digest cache, but in its own section, "url", under the key "url".
    platform::ProfileFile::write(dataDir + QStringLiteral("/boxupdate.ini"), QStringLiteral("url"),
                                 QStringLiteral("url"), url);
}

CkavrenupApp::Route CkavrenupApp::routeFor(bool systemInstall, const QString& updateUrl)
{
    if (!systemInstall)
        return Route::RunPackage;
    // Only the URL's path is tested, so a query string does not hide the suffix. For example,
    // ".../box.DEB?x=1" gives OpenWithDesktop, and ".../setup.run" gives PackageManager.
    return QUrl(updateUrl).path().endsWith(QLatin1String(".deb"), Qt::CaseInsensitive) ? Route::OpenWithDesktop
                                                                                       : Route::PackageManager;
}

QString CkavrenupApp::packagePath(const QString& dataDir, Route route)
{
    const QString name = QStringLiteral("Kavren工具箱更新包");
    // With OpenWithDesktop the file is "<dataDir>/<name>.deb". Every other route uses
    // Process::executableName of the same name.
    return dataDir + QLatin1Char('/')
        + (route == Route::OpenWithDesktop ? name + QStringLiteral(".deb") : platform::Process::executableName(name));
}

int CkavrenupApp::initInstance()
{
    // The message and an OK-box function with the shared caption are handed to LastChance.
    platform::LastChance::install(
        QStringLiteral("Kavren工具箱：获取数据出现异常,请检查网络连接是否正常"), [](const QString& text) {
            platform::Prompts::messageBox(nullptr, kCaption, text, platform::Prompts::Buttons::Ok);
        });
    // The updater's image buttons show the pointing hand; the shell's keep the arrow.
    widgets::CTraButton::setHandCursor(true);

    platform::SingleInstance instance(QStringLiteral("MyKavrensoftUpMutex"));
    // The result is kept because decide() receives it again after the update check.
    const platform::SingleInstance::Result held = instance.acquire();
    if (held == platform::SingleInstance::Result::HeldByOther)
        platform::Process::endNow(0);

    // Without a program folder there is no shell path to form, so the updater ends quietly with
    // code 0.
    if (platform::ExeDir::path().isEmpty())
        platform::Process::endNow(0);
    const QString serviceAddress = platform::HostLookup::serviceAddress();
    platform::Trace::event(QStringLiteral("service-address"), serviceAddress);
    const QString shellPath = platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavrenbox")));

    // The one question to the service.
    session::UpdateCheckRequest request;
    // Computed before the request so the service can compare it with the digests of the shells it
    // shipped.
    request.clientMd5 = clientDigest(shellPath, platform::DataDir::path());
    request.macAddress = platform::MacAddress::text();
    request.version = platform::ServiceConfig::versionText();
    session::UpdateExchange exchange;
    // A result below 1 means no usable exchange, and the answer is then not read at all.
    const int exchanged = exchange.run(serviceAddress, platform::ServiceConfig::sessionPort(), request.toJson());
    session::UpdateCheckAnswer answer;
    // When nothing was exchanged, the answer keeps its default members and the result is NotJson.
    const session::ReadResult read = exchanged >= 1 ? answer.read(exchange.answer()) : session::ReadResult::NotJson;
    // The URL is kept only when the answer was read at least as far as its update URL, so a
    // shorter answer leaves the kept address alone.
    if (answer.membersRead >= session::UpdateCheckAnswer::kMembersThroughUpdateUrl)
        keepUpdateUrl(platform::DataDir::path(), answer.updateUrl);
    platform::Trace::event(QStringLiteral("update-check"),
                           QStringLiteral("%1 %2 version=%3 lowest=%4 valid=%5")
                               .arg(exchanged)
                               .arg(static_cast<int>(read))
                               .arg(answer.version, answer.lowestVersion)
                               .arg(answer.validateResult ? 1 : 0));
    // No answer, or one with a member of the wrong type (no usable answer either).
    if (exchanged < 1 || read == session::ReadResult::BadMember) {
        // Pressing OK also opens the support site; either way the process ends with 0. NotJson
        // after a nonempty exchange does not come here: it goes on with the answer's default
        // members.
        if (platform::Prompts::messageBox(
                nullptr, kCaption,
                QStringLiteral("连接Kavren工具箱服务失败!请重新运行工具箱\r\n或到【Derozavizi】官网联系客服,谢谢!"),
                platform::Prompts::Buttons::OkCancel)
            == QLatin1String("ok"))
            openSupportSite();
        platform::Process::endNow(0);
    }

    const UpdateDecision::Offer offer = UpdateDecision::offerFor(platform::ServiceConfig::versionText(), answer);
    if (offer != UpdateDecision::Offer::None) {
        platform::Trace::event(QStringLiteral("update-offered"),
                               offer == UpdateDecision::Offer::Forced ? QStringLiteral("forced")
                                                                      : QStringLiteral("optional"));
        // A data folder that differs from the program folder marks a system install.
        const bool systemInstall
            = QDir(platform::DataDir::path()).absolutePath() != QDir(platform::ExeDir::path()).absolutePath();
        const Route route = routeFor(systemInstall, answer.updateUrl);
        if (route == Route::PackageManager) {
            // Nothing of ours can change a system install: the user is told how, and an optional
            // update lets the toolbox start as it is.
            platform::Trace::event(QStringLiteral("update-route"), QStringLiteral("package-manager"));
            platform::Prompts::messageBox(
                nullptr, kCaption,
                QStringLiteral("Kavren工具箱有新的版本%1。本机的工具箱由系统安装，请通过系统的软件包管理器更新。")
                    .arg(answer.version),
                platform::Prompts::Buttons::Ok);
            // An optional update falls through to decide() and starts the shell as it is.
            if (offer == UpdateDecision::Offer::Forced)
                platform::Process::endNow(0);
        } else {
            CkavrenupDlg::Exits exits;
            // The shell path is captured by value, because the callback outlives this block's use
            // of it only through the dialog.
            exits.startShell = [shellPath] { startShell(shellPath); };
            if (route == Route::OpenWithDesktop) {
                platform::Trace::event(QStringLiteral("update-route"), QStringLiteral("desktop-installer"));
                // Only the Debian route sets runPackage; without it the dialog starts the package
                // file itself.
                exits.runPackage = [](const QString& package) {
                    return platform::systemServices().desktop->openUrl(QUrl::fromLocalFile(package));
                };
            }
            // The deployment key is passed so the dialog's download can check the package's
            // signature before running it.
            CkavrenupDlg dialog(CkavrenupDlg::Update { offer, answer.version, answer.updateLog, answer.updateUrl },
                                packagePath(platform::DataDir::path(), route), PackageSignature::deploymentKey(),
                                exits);
            dialog.exec();
            // Reached if exec returns without one of the dialog's exits having ended the process.
            platform::Process::endNow(0);
        }
    }

    // ShellUnreadable takes the HandOver branch on purpose: startShell itself shows the permission
    // message and ends with code 1.
    switch (decide(held, QFileInfo::exists(shellPath), answer.validateResult, QFileInfo(shellPath).isReadable())) {
    case Start::AlreadyRunning:
        platform::Process::endNow(0);
    case Start::ShellMissing:
        platform::Prompts::messageBox(nullptr, kCaption, QStringLiteral("缺失主程序，请到官网下载最新版Kavren工具箱！"),
                                      platform::Prompts::Buttons::Ok);
        openSupportSite();
        platform::Process::endNow(0);
    case Start::ValidationFailed:
        platform::Prompts::messageBox(nullptr, kCaption,
                                      QStringLiteral("客户端验证失败，请到官网下载最新版Kavren工具箱！"),
                                      platform::Prompts::Buttons::Ok);
        openSupportSite();
        platform::Process::endNow(0);
    case Start::ShellUnreadable:
    case Start::HandOver:
        startShell(shellPath);
    }
    // Reached when startShell returns, which it does for a shell that is no longer there.
    return 0;
}

QString CkavrenupApp::shellCommandLine(const QString& shellPath)
{
    // For example, "/opt/box/kavrenbox" gives "\"/opt/box/kavrenbox\" /start". The quotes keep a
    // path with spaces as one word for splitCommand.
    return QLatin1Char('"') + shellPath + QLatin1Char('"') + QLatin1String(" /start");
}

void CkavrenupApp::startShell(const QString& shellPath)
{
    if (!QFileInfo::exists(shellPath))
        return;
    if (!QFileInfo(shellPath).isReadable()) {
        platform::Prompts::messageBox(nullptr, kCaption, QStringLiteral("您没有读取文件 %1 的权限.").arg(shellPath),
                                      platform::Prompts::Buttons::Ok);
        platform::Process::endNow(1);
    }
    // splitCommand drops the quotes, so program is the bare path and parts holds only "/start".
    QStringList parts = QProcess::splitCommand(shellCommandLine(shellPath));
    const QString program = parts.takeFirst();
    platform::Trace::event(QStringLiteral("start-shell"), shellCommandLine(shellPath));
    // The shell runs from the program folder. If the detached start fails, the desktop is asked to
    // open the file instead.
    if (!platform::Process::startDetached(program, parts, platform::ExeDir::path()))
        platform::systemServices().desktop->openUrl(QUrl::fromLocalFile(shellPath));
    platform::Process::endNow(1);
}

} // namespace updater
