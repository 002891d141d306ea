#pragma once

#include "platform/DesktopOpener.h"

#include <QStringList>
#include <QUrl>

#include <mutex>

namespace testsupport {

// A desktop that opens nothing: it records each request ("openUrl <url>", "openFolder <path>",
// "revealFile <path>"), from any thread.
class RecordingDesktop : public platform::DesktopOpener
{
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& path) override;
    bool revealFile(const QString& path) override;

    // What revealFile() answers.
    bool canReveal = true;
    QStringList calls() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_calls;
};

} // namespace testsupport
