// The restarter the shell starts when the user logs out: it waits until the shell process
// that started it has ended, then starts the updater, which brings the login window back.

#include "platform/ExeDir.h"
#include "platform/Process.h"
#include "platform/Trace.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 2) {
        bool ok = false;
        const qint64 pid = args.at(1).toLongLong(&ok);
        if (ok && pid > 0)
            platform::Process::waitForExit(pid);
    }
    const QString updater = platform::ExeDir::file(platform::Process::executableName(QStringLiteral("kavrenup")));
    platform::Trace::event(QStringLiteral("relogin-start"), updater);
    return platform::Process::startDetached(updater, {}, platform::ExeDir::path()) ? 0 : 1;
}
