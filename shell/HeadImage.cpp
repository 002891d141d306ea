/*
 * Fetches the user's head image on a thread of its own, with the marker file deciding whether an
 * address needs fetching. One mutex and condition variable are shared by the worker, wait and the
 * destructor. The worker sets m_done when run ends, and wait blocks on that. The destructor sets
 * m_stopping to cut a retry pause short, cancels the download and joins the thread.
 */
#include "shell/HeadImage.h"

#include "applib/DownloadFile.h"
#include "platform/LastChance.h"
#include "platform/ProfileFile.h"
#include "platform/Trace.h"
#include "platform/WebAddress.h"

#include <QDir>
#include <QFile>
#include <QUrl>

namespace shell {

namespace {
const QString kSection = QStringLiteral("UserImage");
const QString kKey = QStringLiteral("url");
} // namespace

HeadImage::HeadImage(QString dataDir)
    : m_folder(QDir(dataDir).filePath(QStringLiteral("AppIcon/账户")))
{
}

HeadImage::~HeadImage()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // m_stopping is set under the mutex so that the retry wait's predicate sees it before the
        // notify that follows.
        m_stopping = true;
    }
    m_download.cancelRequested = true;
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QString HeadImage::imagePath() const
{
    return QDir(m_folder).filePath(QStringLiteral("UserImage.png"));
}

QString HeadImage::markerPath() const
{
    return QDir(m_folder).filePath(QStringLiteral("userimage.ini"));
}

QString HeadImage::storedAddress() const
{
    // "111" has only 3 characters, so it can never equal an address that reaches the comparison in
    // run, since those have more than 4.
    return platform::ProfileFile::read(markerPath(), kSection, kKey, QStringLiteral("111"));
}

void HeadImage::start(const QString& address)
{
    // The thread stays joinable until the destructor joins it, so a second start does nothing even
    // after the first fetch ended.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this, address] {
        platform::LastChance::guard([&] { run(address); });
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_changed.notify_all();
    });
}

bool HeadImage::wait(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // This returns at once when the fetch is done. Without a start, it waits the full timeout and
    // returns false.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_done; });
}

void HeadImage::run(const QString& address)
{
    if (address.size() > 4) {
        if (address == storedAddress()) {
            platform::Trace::event(QStringLiteral("head-image"), QStringLiteral("kept"));
            return;
        }
        const QUrl url(address);
        if (platform::WebAddress::allowed(url, QStringLiteral("head-image"))) {
            QDir().mkpath(m_folder);
            applib::DownloadResult result = applib::DownloadFile(m_download, address, imagePath(), QString());
            // A download that keeps failing is tried 6 times in all, with five pauses of 500 ms
            // each.
            for (int retry = 0; result == applib::DownloadResult::Failed && retry < kRetries; ++retry) {
                std::unique_lock<std::mutex> lock(m_mutex);
                // The wait is true only when the destructor set m_stopping, and then run returns
                // without writing the marker.
                if (m_changed.wait_for(lock, std::chrono::milliseconds(kRetryPauseMs), [this] { return m_stopping; }))
                    return;
                lock.unlock();
                result = applib::DownloadFile(m_download, address, imagePath(), QString());
            }
            if (m_download.cancelRequested)
                return; // the shell is ending: the next start tries again
            // No half picture stays behind (the engine makes the file before it asks).
            if (result != applib::DownloadResult::Completed)
                QFile::remove(imagePath());
            platform::Trace::event(QStringLiteral("head-image"),
                                   result == applib::DownloadResult::Completed ? QStringLiteral("downloaded")
                                                                               : QStringLiteral("failed"));
        }
    }
    // Noted whether or not the download worked: the same address is not tried again.
    QDir().mkpath(m_folder);
    // The marker is also written for a short address or a refused one.
    platform::ProfileFile::write(markerPath(), kSection, kKey, address);
}

} // namespace shell
