/*
 * Each opener call adds one text to a list under the mutex and answers true, except revealFile,
 * which answers canReveal. calls() returns a copy taken under the same lock, so other threads can
 * keep recording while it is read.
 */
#include "tests/support/RecordingDesktop.h"

namespace testsupport {

bool RecordingDesktop::openUrl(const QUrl& url)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(QStringLiteral("openUrl ") + url.toString());
    return true;
}

bool RecordingDesktop::openFolder(const QString& path)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(QStringLiteral("openFolder ") + path);
    return true;
}

bool RecordingDesktop::revealFile(const QString& path)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.append(QStringLiteral("revealFile ") + path);
    return canReveal;
}

QStringList RecordingDesktop::calls() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

} // namespace testsupport
