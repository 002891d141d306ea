#include "shell/CPelmoraApp.h"

#include "platform/Process.h"

#include "platform/LastChance.h"
#include "platform/gui/Prompts.h"
#include "platform/gui/SystemServices.h"
#include "shell/CPelmoraDlg.h"

#include <QTimer>

#include <stdexcept>

namespace shell {

int CPelmoraApp::initInstance()
{
    platform::LastChance::install(
        QStringLiteral("Kavren工具箱：获取数据出现异常,请检查网络连接是否正常"), [](const QString& text) {
            platform::Prompts::messageBox(nullptr, QStringLiteral("提示"), text, platform::Prompts::Buttons::Ok);
        });

    // Fault injection for the end-to-end test of the last-chance handler.
    if (qEnvironmentVariable("KAVREN_TEST_FAULT") == QLatin1String("event"))
        QTimer::singleShot(0, [] { throw std::runtime_error("injected fault"); });

    CPelmoraDlg dialog(platform::systemServices());
    if (dialog.onInitDialog())
        dialog.runModal();
    // The main dialog ended as cancelled: the application ends here, without tearing the
    // browsers down one by one.
    platform::Process::endNow(0);
}

} // namespace shell
