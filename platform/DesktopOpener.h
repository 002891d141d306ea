#pragma once

#include "platform/WebAddress.h"

#include <QString>
#include <QUrl>

namespace platform {

// Hands things to the user's desktop: web addresses to the default browser, files to their
// default program, folders to the file manager.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;

    // A web address or a local file (file: URL) with the program the desktop chooses.
    virtual bool openUrl(const QUrl& url) = 0;
    // Shows a folder in the file manager.
    virtual bool openFolder(const QString& path) = 0;
    // Shows the file in its folder with the file selected; false when the desktop's file
    // manager cannot do that (the caller then opens the folder).
    virtual bool revealFile(const QString& path) = 0;

    // Opens an address a page or the service handed over in the default browser: only http and
    // https addresses; anything else (a local file, a program, script) is refused and traced.
    bool openWebAddress(const QUrl& url) { return WebAddress::allowed(url, QStringLiteral("open")) && openUrl(url); }
};

// Where there is no desktop: nothing opens.
class NoDesktopOpener : public DesktopOpener
{
public:
    bool openUrl(const QUrl&) override { return false; }
    bool openFolder(const QString&) override { return false; }
    bool revealFile(const QString&) override { return false; }
};

} // namespace platform
