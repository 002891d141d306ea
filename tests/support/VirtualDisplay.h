#pragma once

#include <QRect>
#include <QString>

#include <vector>

class QProcess;
struct _XDisplay;

namespace testsupport {

// A private X server (Xvfb) for tests that drive real windows as a user would: typing and
// clicking with xdotool, screenshots with ImageMagick's import.
class VirtualDisplay
{
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !m_name.isEmpty(); }
    // ":N"
    const QString& name() const { return m_name; }

    // The id of the first visible window whose title contains `title`, or empty after timeoutMs.
    QString waitForWindow(const QString& title, int timeoutMs) const;
    // xdotool with the given arguments against this display; true when it succeeded.
    bool xdotool(const QStringList& arguments) const;
    bool key(const QString& window, const QString& keyName) const;
    bool screenshot(const QString& window, const QString& pngPath) const;
    // The pixels of a rectangle of the screen as 0xRRGGBB, row by row, read straight from the
    // server (a few milliseconds, so a test can watch an area change); false when it cannot (an
    // area that leaves the screen). One thread at a time.
    bool grab(const QRect& area, std::vector<unsigned>* pixels);

private:
    QProcess* m_server = nullptr;
    _XDisplay* m_connection = nullptr;
    QString m_name;
};

} // namespace testsupport
