/*
 * Wraps every event delivery in a try block, so an exception from any handler goes to
 * LastChance::fail instead of leaving notify.
 */
#include "platform/gui/GuardedApplication.h"

#include "platform/LastChance.h"

namespace platform {

GuardedApplication::GuardedApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        LastChance::fail();
    }
}

} // namespace platform
