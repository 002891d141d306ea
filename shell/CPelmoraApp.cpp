#include "shell/CPelmoraApp.h"

#include "assets/Artwork.h"
#include "platform/LastChance.h"
#include "platform/LatencyProbe.h"
#include "platform/Process.h"
#include "platform/gui/DpiScale.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/SystemServices.h"
#include "platform/gui/WindowSystem.h"
#include "shell/CPelmoraDlg.h"
#include "shell/ShellScriptCommands.h"

#include <QIcon>

#include <unistd.h>

namespace shell {

int CPelmoraApp::run(int argc, char** argv, const std::function<void()>& started)
{
    platform::DpiScale::disableQtScaling();
    // Chromium will not start its sandbox as root; ordinary users keep it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Web views share one GL context with the rest of the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    platform::WindowSystem::beforeApplication();
    platform::GuardedApplication app(argc, argv);
    platform::WindowSystem::afterApplication();
    app.setApplicationName(QStringLiteral("kavrenbox"));
    app.setQuitOnLastWindowClosed(false);
    app.setWindowIcon(QIcon(assets::Artwork::path(128)));
    if (started)
        started();
    platform::LatencyProbe::startFromEnvironment(&app);
    CPelmoraApp shell;
    return shell.initInstance();
}

int CPelmoraApp::initInstance()
{
    platform::LastChance::install(
        QStringLiteral("Kavren工具箱：获取数据出现异常,请检查网络连接是否正常"), [](const QString& text) {
            platform::Prompts::messageBox(nullptr, QStringLiteral("提示"), text, platform::Prompts::Buttons::Ok);
        });

    CPelmoraDlg dialog(platform::systemServices());
    // The pages may call the shell from the login page on: the commands come first.
    ShellScriptCommands::install(dialog.commands(), dialog.parts());
    if (dialog.onInitDialog())
        dialog.runModal();
    // The main dialog ended as cancelled: the application ends here, without tearing the
    // browsers down one by one.
    platform::Process::endNow(0);
}

} // namespace shell
