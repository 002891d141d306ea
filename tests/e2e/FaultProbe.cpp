// The shell with an exception thrown from its first event, for the end-to-end test of the
// last-chance handler. Started from inside a staged program folder, in the shell's place.
#include "shell/CPelmoraApp.h"

#include <QTimer>

#include <stdexcept>

int main(int argc, char** argv)
{
    return shell::CPelmoraApp::run(argc, argv,
                                   [] { QTimer::singleShot(0, [] { throw std::runtime_error("injected fault"); }); });
}
