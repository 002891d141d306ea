/*
 * Starts the updater: turns off Qt's own scaling, wraps the creation of the guarded application in
 * the window-system hooks, names it, sets the window icon, then returns
 * CkavrenupApp::initInstance's result as the exit code.
 */
#include "assets/Artwork.h"
#include "platform/gui/DpiScale.h"
#include "platform/gui/GuardedApplication.h"
#include "platform/gui/WindowSystem.h"
#include "updater/CkavrenupApp.h"

#include <QIcon>

int main(int argc, char** argv)
{
    platform::DpiScale::disableQtScaling();
    platform::WindowSystem::beforeApplication();
    platform::GuardedApplication app(argc, argv);
    platform::WindowSystem::afterApplication();
    app.setApplicationName(QStringLiteral("kavrenup"));
    app.setWindowIcon(QIcon(assets::Artwork::path(128)));
    updater::CkavrenupApp updaterApp;
    return updaterApp.initInstance();
}
