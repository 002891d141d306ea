#pragma once

#include "applib/AsyncDownload.h"

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace shell {

// The user's head image, kept in the data folder ("AppIcon/账户/UserImage.png") once per
// address: "AppIcon/账户/userimage.ini" (section "UserImage", key "url") holds the address last
// handled, so a start with the same address downloads nothing. An address of 4 characters or
// fewer is only noted. A failed download is tried up to five more times, half a second apart,
// and the address is noted either way: the next start does not try it again. Only http and
// https addresses are fetched; any other is refused (traced) and noted.
class HeadImage
{
public:
    static constexpr int kRetries = 5;
    static constexpr int kRetryPauseMs = 500;

    explicit HeadImage(QString dataDir);
    // Ends a fetch still running (its download is cancelled).
    ~HeadImage();

    // Fetches on a thread of its own; at most once per object.
    void start(const QString& address);
    // Runs the whole fetch on the calling thread (a worker; tests).
    void run(const QString& address);
    // Waits until a started fetch ended; false when it still runs after `timeoutMs`.
    bool wait(int timeoutMs);

    QString imagePath() const;
    QString markerPath() const;
    // The address last handled; "111" when none was.
    QString storedAddress() const;

    // Lets tests shorten the download's limits.
    applib::AsyncDownload& download() { return m_download; }

private:
    QString m_folder;
    applib::AsyncDownload m_download;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_stopping = false;
};

} // namespace shell
