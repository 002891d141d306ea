#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace applib {

// How long a download waits: for the connection, from sending a request to the end of its
// answer's headers, and for the next body data. The defaults are the product's; tests shorten
// them so that reaching a limit costs a fraction of a second.
struct DownloadLimits
{
    std::chrono::milliseconds connect { 5000 };
    std::chrono::milliseconds head { 5000 };
    std::chrono::milliseconds stall { 7000 };
};

// The state of one download. The caller owns it; it must outlive the DownloadFile call that
// uses it, and it serves one call at a time. DownloadFile writes the counters on the caller's
// worker thread; any other thread may read them, ask for a cancel, or pause the transfer.
class AsyncDownload
{
public:
    AsyncDownload();
    AsyncDownload(const AsyncDownload&) = delete;
    AsyncDownload& operator=(const AsyncDownload&) = delete;

    // Payload bytes the local file holds: the resume offset plus every byte this call received.
    std::atomic<qint64> received { 0 };
    // Expected size of the whole file; 0 while it is not known (or cannot be known).
    std::atomic<qint64> total { 0 };
    // Any thread sets it to stop the running call; the call returns within about 0.1 s.
    // DownloadFile reads it and never clears it: the owner clears it before the next call.
    std::atomic<bool> cancelRequested { false };
    // -1 after a cancel, kOutOfSpaceError when the disk was full; otherwise the libcurl error
    // code of the failure, or the HTTP status of a refused request; 0 when the call did not fail.
    std::atomic<int> lastError { 0 };
    // Set when the body has been read to its end.
    std::atomic<bool> finished { false };

    // The most payload the download may hold: by default just under 2 GiB, all that the Range
    // header and the trailer can express, and never more. An answer that says it is larger is
    // refused before anything is written; one without a size that runs past the cap ends the
    // call as refused (Stopped) and deletes the file, which could never complete. Tests lower
    // the cap to reach it without writing 2 GiB. Set it between calls.
    void setPayloadCap(qint64 bytes);
    qint64 payloadCap() const { return m_payloadCap.load(); }

    // The time limits of the calls; set between calls.
    DownloadLimits limits;

    // Cooperative pause: the transfer waits between two reads until resume() or a cancel. The
    // server may drop a connection that stays paused for long; the call then fails and the
    // next call resumes.
    void pause();
    void resume();
    bool isPaused() const;

    // Used by the transfer: blocks while paused, returning early when cancelRequested is set.
    // True when it had to wait.
    bool waitWhilePaused();
    // A transfer is waiting in waitWhilePaused(): the pause has taken effect, nothing more is
    // read until resume() or a cancel.
    bool isHeld() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_resumed;
    bool m_paused = false;
    bool m_held = false;
    std::atomic<qint64> m_payloadCap;
};

} // namespace applib
