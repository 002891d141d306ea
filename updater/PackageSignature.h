#pragma once

#include <QByteArray>
#include <QString>

namespace updater {

// The check that an update package comes from the vendor: an Ed25519 signature over the whole
// package file, made with the vendor's private key, verified with the public key the build was
// given (a deployment value). The signature is the 64 raw bytes that
// `openssl pkeyutl -sign -rawin -inkey vendor.pem -in package -out package.sig` writes.
class PackageSignature
{
public:
    static constexpr int kKeySize = 32;
    static constexpr int kSignatureSize = 64;

    // The deployment's public key; empty when the build runs packages unchecked.
    static QByteArray deploymentKey();

    // True only when `signature` is a valid signature of `message` by `publicKey`.
    static bool verify(const QByteArray& publicKey, const char* message, qint64 size, const QByteArray& signature);
    // The same over a whole file (mapped, not read into memory); false when it cannot be read.
    static bool verifyFile(const QByteArray& publicKey, const QString& path, const QByteArray& signature);
};

} // namespace updater
