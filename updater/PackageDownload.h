#pragma once

#include "applib/AsyncDownload.h"
#include "applib/DownloadFile.h"

#include <QByteArray>
#include <QString>

#include <atomic>

namespace updater {

// Fetches the update package into its place beside the updater and checks it, on the caller's
// (worker) thread. A package left by an earlier run is deleted first, so every run downloads
// from byte 0. A failed download is tried again every retry interval without limit; a refused
// one ends the run. With a deployment key, the package's detached signature (the package's
// address + ".sig", 64 bytes) must verify: a package without one, or with one that does not,
// is deleted and never run. A package that passed is made executable.
class PackageDownload
{
public:
    enum class Outcome {
        Ready, // whole, and genuine (or the build checks nothing): run it
        Refused, // the server refused the package, or it could not be written
        NoSignature, // no signature could be had; the package is deleted
        Forged, // the signature does not verify; the package is deleted
        Cancelled,
    };

    PackageDownload(QString url, QString packagePath, QByteArray publicKey, applib::StaleFileHook onStaleFile = {},
                    int retryDelayMs = 1000);

    Outcome run();
    // From any thread: ends run() within about 0.1 s.
    void cancel();

    // The package download's progress (received and total bytes) for the progress display.
    const applib::AsyncDownload& progress() const { return m_download; }
    const QString& packagePath() const { return m_packagePath; }
    QString signaturePath() const { return m_packagePath + QStringLiteral(".sig"); }

private:
    // Downloads url into path, again after each failure; the last result.
    applib::DownloadResult fetch(applib::AsyncDownload& download, const QString& url, const QString& path);
    void discard();

    QString m_url;
    QString m_packagePath;
    QByteArray m_publicKey;
    applib::StaleFileHook m_onStaleFile;
    int m_retryDelayMs;
    applib::AsyncDownload m_download;
    applib::AsyncDownload m_signatureDownload;
    std::atomic<bool> m_cancelled { false };
};

} // namespace updater
