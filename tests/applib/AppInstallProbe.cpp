// One app install in a process of its own, for the tests that kill it part-way.
// Usage: kavren_app_install_probe DATA_DIR URL ID NAME VERSION [MODE]
// MODE is the request mode (0 install, the default; 2 update; 4 reinstall). Prints every page
// call on a line of its own; exits 0 after uploadSuccess, 1 after errorMsg.
#include "applib/AppLibrary.h"
#include "applib/AppLibraryHost.h"
#include "platform/DesktopOpener.h"
#include "platform/RuntimeCheck.h"
#include "platform/linux/ProcProcessTable.h"

#include <QString>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

class PrintingHost : public applib::AppLibraryHost
{
public:
    void runCatalogueScript(const QString& script) override
    {
        std::printf("%s\n", script.toUtf8().constData());
        std::fflush(stdout);
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (script.startsWith(QLatin1String("uploadSuccess(")))
            m_result = 0;
        else if (script.startsWith(QLatin1String("errorMsg(")))
            m_result = 1;
        m_changed.notify_all();
    }
    bool askQuestion(const QString&) override { return false; }
    void showNotice(const QString&) override { }
    void setUserCoins(const QString&) override { }
    void runOnPageThread(std::function<void()>) override { }

    int waitForResult()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_result >= 0; });
        return m_result;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_result = -1;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 6 && argc != 7) {
        std::fprintf(stderr, "usage: %s DATA_DIR URL ID NAME VERSION [MODE]\n", argv[0]);
        return 64;
    }
    platform::NoDesktopOpener desktop;
    platform::ProcProcessTable processes;
    platform::NoRuntimeNeeded runtime;
    PrintingHost host;
    applib::AppLibrary library(host, applib::AppServices { QString::fromUtf8(argv[1]), desktop, processes, runtime });
    applib::AppEntry entry;
    entry.DownloadUrl = QString::fromUtf8(argv[2]);
    entry.Id = QString::fromUtf8(argv[3]);
    entry.Name = QString::fromUtf8(argv[4]);
    entry.VersionString = QString::fromUtf8(argv[5]);
    entry.ExeFileName = QStringLiteral("tool");
    const applib::RequestMode mode
        = argc == 7 ? static_cast<applib::RequestMode>(std::atoi(argv[6])) : applib::RequestMode::Install;
    library.RequestApp(entry, mode, applib::AppKind::Applib);
    return host.waitForResult();
}
