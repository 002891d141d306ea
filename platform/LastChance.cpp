/*
 * Holds the one message and display callback given to install(), which also routes std::terminate
 * here. fail() shows the message on the application's main thread, or on stderr when there is no
 * application, then ends the process with code 1. A worker thread posts the display to the main
 * thread and then sleeps forever.
 */
#include "platform/LastChance.h"

#include "platform/Process.h"

#include "platform/Trace.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdio>

namespace platform {

namespace {

QString g_text;
std::function<void(const QString&)> g_show;
std::atomic<bool> g_failing { false };

[[noreturn]] void showAndEnd()
{
    Trace::event(QStringLiteral("last-chance"), g_text);
    // The exchange lets only the first failure show the message; any later one only traces and
    // ends the process.
    if (!g_failing.exchange(true)) {
        if (g_show)
            g_show(g_text);
        else
            std::fprintf(stderr, "%s\n", g_text.toLocal8Bit().constData());
    }
    Process::endNow(1);
}

[[noreturn]] void onTerminate()
{
    LastChance::fail();
}

} // namespace

void LastChance::install(const QString& text, std::function<void(const QString&)> show)
{
    g_text = text;
    g_show = std::move(show);
    std::set_terminate(onTerminate);
}

void LastChance::fail()
{
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object there is no event loop to show the message on.
    if (!app) {
        std::fprintf(stderr, "%s\n", g_text.toLocal8Bit().constData());
        Process::endNow(1);
    }
    if (QThread::currentThread() == app->thread())
        showAndEnd();
    // A worker: the message belongs to the GUI thread; this thread stops here for good.
    QMetaObject::invokeMethod(
        app, [] { showAndEnd(); }, Qt::QueuedConnection);
    // The worker parks here while the main thread shows the message and ends the process.
    for (;;)
        QThread::sleep(3600);
}

} // namespace platform
