/*
 * Downloads the update package and, given a public key, its detached signature, verifies one
 * against the other and makes the package executable. run() calls fetch() for each file, and
 * fetch() repeats a download while it reports Failed. cancel() may come from another thread: it
 * sets the atomic flag that fetch() and run() test, and both downloads' cancel flags.
 */
#include "updater/PackageDownload.h"

#include "platform/Trace.h"
#include "updater/PackageSignature.h"

#include <QFile>

#include <chrono>
#include <thread>

namespace updater {

PackageDownload::PackageDownload(QString url, QString packagePath, QByteArray publicKey,
                                 applib::StaleFileHook onStaleFile, int retryDelayMs)
    : m_url(std::move(url))
    , m_packagePath(std::move(packagePath))
    , m_publicKey(std::move(publicKey))
    , m_onStaleFile(std::move(onStaleFile))
    , m_retryDelayMs(retryDelayMs)
{
    // A signature is 64 bytes: a server that sends more is not sending one.
    m_signatureDownload.setPayloadCap(4096);
}

void PackageDownload::cancel()
{
    m_cancelled = true;
    // Both downloads are told, since run() may be inside either one when the cancel arrives.
    m_download.cancelRequested = true;
    m_signatureDownload.cancelRequested = true;
}

applib::DownloadResult PackageDownload::fetch(applib::AsyncDownload& download, const QString& url, const QString& path)
{
    for (;;) {
        const applib::DownloadResult result = applib::DownloadFile(download, url, path, m_onStaleFile);
        // Refused, Stopped and Completed all end the loop; only Failed is tried again.
        if (result != applib::DownloadResult::Failed)
            return result;
        // Waits in small steps so a cancel ends the wait at once.
        for (int waited = 0; waited < m_retryDelayMs && !m_cancelled; waited += 50)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // With the default 1000 ms delay that is up to 20 naps of 50 ms, cut short once the flag
        // is set.
        if (m_cancelled)
            return applib::DownloadResult::Stopped;
    }
}

void PackageDownload::discard()
{
    QFile::remove(m_packagePath);
    QFile::remove(signaturePath());
}

PackageDownload::Outcome PackageDownload::run()
{
    discard();
    // Removing old files first means a half-written package from an earlier run is never resumed
    // or verified.
    if (fetch(m_download, m_url, m_packagePath) != applib::DownloadResult::Completed)
        return m_cancelled ? Outcome::Cancelled : Outcome::Refused;

    if (!m_publicKey.isEmpty()) {
        const applib::DownloadResult signature
            = fetch(m_signatureDownload, m_url + QStringLiteral(".sig"), signaturePath());
        if (m_cancelled) {
            discard();
            return Outcome::Cancelled;
        }
        QFile file(signaturePath());
        // Reading 65 bytes, one more than a signature, lets an oversized file reach verify() at a
        // wrong length, where it fails and the run ends as Forged.
        const QByteArray bytes = signature == applib::DownloadResult::Completed && file.open(QIODevice::ReadOnly)
            ? file.read(PackageSignature::kSignatureSize + 1)
            : QByteArray();
        file.close();
        if (bytes.isEmpty()) {
            platform::Trace::event(QStringLiteral("update-package-unsigned"), m_url);
            discard();
            return Outcome::NoSignature;
        }
        if (!PackageSignature::verifyFile(m_publicKey, m_packagePath, bytes)) {
            platform::Trace::event(QStringLiteral("update-package-forged"), m_url);
            discard();
            return Outcome::Forged;
        }
        // Only the signature file goes; the verified package stays in place for the caller.
        QFile::remove(signaturePath());
    }
    QFile::setPermissions(m_packagePath,
                          QFile::permissions(m_packagePath) | QFileDevice::ExeOwner | QFileDevice::ReadOwner
                              | QFileDevice::WriteOwner);
    return Outcome::Ready;
}

} // namespace updater
