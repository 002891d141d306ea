#pragma once

#include "platform/DesktopOpener.h"

namespace platform {

// The freedesktop way: xdg-open for addresses, files and folders, and the file manager's
// D-Bus interface (org.freedesktop.FileManager1) to show a file selected in its folder.
// Every request is traced ("open <target>").
class XdgDesktopOpener : public DesktopOpener
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& path) override;
    bool revealFile(const QString& path) override;

private:
    static bool xdgOpen(const QString& target);
};

} // namespace platform
