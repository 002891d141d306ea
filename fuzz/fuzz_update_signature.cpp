// The update package check (updater::PackageSignature) on any signature and package bytes. The
// first byte picks the key (bits 0-1: the build's own key, a fixed key whose private half is
// not here, or 32 bytes of the input taken as a key) and whether the package is checked in
// memory or as a file (bit 2); then come the signature's bytes (their count is the second byte,
// so short and long signatures come too) and the package. With the build's key nothing the
// fuzzer makes may pass; with the fixed key only the one package signed with it, with its own
// signature; with a key from the input nothing is claimed but "no crash". The file and memory
// checks must agree.
#include "fuzz/FuzzSupport.h"
#include "updater/PackageSignature.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

using updater::PackageSignature;

// A key made for this check; its private half was thrown away after signing kSignedPackage.
const QByteArray& fixedKey()
{
    static const QByteArray key
        = QByteArray::fromHex("2a1b53fbc2335596af9a69a0375adb263b7ded3b579a405b1c3430090cc09862");
    return key;
}
const QByteArray kSignedPackage("kavren-update-2.1.3 test package\n");
const QByteArray& fixedSignature()
{
    static const QByteArray signature
        = QByteArray::fromHex("276d6e8bd30b822e299b40431ce535a82d73f4e5c7a995c3c8ac7d8c5a0e2df5"
                              "3c366afc42f79bd243c31b5775d05b2d94df3967cde773f3168f48ed493b130f");
    return signature;
}

bool verifyAsFile(const QByteArray& key, const QByteArray& package, const QByteArray& signature)
{
    const QString path = fuzz::processTempDir() + QStringLiteral("/package");
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(package) == package.size(), "");
    file.close();
    return PackageSignature::verifyFile(key, path, signature);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Without a package that passes, "nothing passes" would hold for a check that refuses all.
    FUZZ_CHECK(
        PackageSignature::verify(fixedKey(), kSignedPackage.constData(), kSignedPackage.size(), fixedSignature()),
        "the signed package does not pass");
    FUZZ_CHECK(verifyAsFile(fixedKey(), kSignedPackage, fixedSignature()), "the signed package file does not pass");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int keyChoice = data[0] & 3;
    const bool asFile = data[0] & 4;
    const char* at = reinterpret_cast<const char*>(data + 2);
    std::size_t left = size - 2;
    QByteArray key;
    if (keyChoice == 0) {
        key = PackageSignature::deploymentKey();
    } else if (keyChoice == 1) {
        key = fixedKey();
    } else {
        const std::size_t keySize = std::min<std::size_t>(left, PackageSignature::kKeySize);
        key = QByteArray(at, static_cast<qsizetype>(keySize));
        at += keySize;
        left -= keySize;
    }
    const std::size_t signatureSize = std::min<std::size_t>(left, data[1]);
    const QByteArray signature(at, static_cast<qsizetype>(signatureSize));
    at += signatureSize;
    left -= signatureSize;
    const QByteArray package(at, static_cast<qsizetype>(left));

    const bool inMemory = PackageSignature::verify(key, package.constData(), package.size(), signature);
    if (asFile)
        FUZZ_CHECK(verifyAsFile(key, package, signature) == inMemory, "the file and memory checks differ");
    if (signature.size() != PackageSignature::kSignatureSize || key.size() != PackageSignature::kKeySize)
        FUZZ_CHECK(!inMemory, "a signature or key of the wrong size passed");
    if (keyChoice == 0)
        FUZZ_CHECK(!inMemory, "a package passed the build's key");
    if (keyChoice == 1)
        FUZZ_CHECK(!inMemory || (package == kSignedPackage && signature == fixedSignature()),
                   "a package other than the signed one passed the fixed key");
    return 0;
}
