/*
 * Checks Ed25519 signatures through OpenSSL's one-shot EVP calls: verify() checks the sizes,
 * builds a raw public key and a verify context, and checks signature against message in one call.
 * verifyFile() maps the file and hands the mapped bytes to verify(). Any failure to open, map or
 * set up gives false.
 */
#include "updater/PackageSignature.h"

#include "config/Deployment.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>

namespace updater {

QByteArray PackageSignature::deploymentKey()
{
    // verify() accepts the decoded bytes only when they number exactly kKeySize.
    return QByteArray::fromHex(QByteArray(deployment::kUpdatePublicKey));
}

bool PackageSignature::verify(const QByteArray& publicKey, const char* message, qint64 size,
                              const QByteArray& signature)
{
    if (publicKey.size() != kKeySize || signature.size() != kSignatureSize || size < 0)
        return false;
    const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(publicKey.constData()), kKeySize),
        &EVP_PKEY_free);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Ed25519 takes no digest, so the digest argument is null.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Ed25519 signs the message itself (no digest first), in one call.
    static const char kEmpty = 0;
    // An empty message may come with a null pointer, so a zero-length check passes a pointer to
    // kEmpty instead.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(size ? message : &kEmpty), static_cast<size_t>(size))
        == 1;
}

bool PackageSignature::verifyFile(const QByteArray& publicKey, const QString& path, const QByteArray& signature)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    // An empty file is checked as an empty message without mapping it.
    if (size == 0)
        return verify(publicKey, nullptr, 0, signature);
    const uchar* mapped = file.map(0, size);
    if (!mapped)
        return false;
    const bool genuine = verify(publicKey, reinterpret_cast<const char*>(mapped), size, signature);
    // The mapping is released before returning, whichever way verify() went.
    file.unmap(const_cast<uchar*>(mapped));
    return genuine;
}

} // namespace updater
