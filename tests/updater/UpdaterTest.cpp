// The updater's decisions, the package check and the package download against the dev
// service's file serving.
#include "session/UpdateCheckAnswer.h"
#include "tests/applib/FileService.h"
#include "tests/support/Printers.h"
#include "updater/CkavrenupApp.h"
#include "updater/PackageDownload.h"
#include "updater/PackageSignature.h"
#include "updater/UpdateDecision.h"

#include "platform/ProfileFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::FileService;
using updater::CkavrenupApp;
using updater::PackageDownload;
using updater::PackageSignature;
using updater::UpdateDecision;

// One row: versionGreater(base, other) is expected to return greater.
struct VersionCase
{
    const char* name;
    const char* base;
    const char* other;
    bool greater;
};
KAVREN_PRINT_ROW(VersionCase)

const VersionCase kVersions[] = {
    { "TenAfterNine", "2.1.9", "2.1.10", true },
    { "NineBeforeTen", "2.1.10", "2.1.9", false },
    { "ShorterButNewer", "2.1.2", "2.2", true },
    { "TrailingZeroIsEqual", "2.1.2", "2.1.2.0", false },
    { "Equal", "2.1.2", "2.1.2", false },
    { "EmptyOther", "2.1.2", "", false },
    { "EmptyBase", "", "9.9", false },
    { "ElevenPartsCompareTen", "1.1.1.1.1.1.1.1.1.1.1", "1.1.1.1.1.1.1.1.1.1.9", false },
    { "TenthPartCounts", "1.1.1.1.1.1.1.1.1.1", "1.1.1.1.1.1.1.1.1.2", true },
    { "LeadingNumberOfAPart", "2.1.2", "2.1.3beta", true },
    { "WordsAreZero", "2.1.2", "x.y", false },
};

class VersionGreater : public ::testing::TestWithParam<VersionCase>
{
};

// The rows show the rules: parts are compared as numbers (10 is above 9), missing parts count as
// zero, only the first ten parts count, a part's leading digits count ("3beta" is 3), a word is
// zero, and an empty version on either side is never greater.
TEST_P(VersionGreater, ComparesPartByPart)
{
    EXPECT_EQ(
        UpdateDecision::versionGreater(QString::fromLatin1(GetParam().base), QString::fromLatin1(GetParam().other)),
        GetParam().greater);
}

// Each row is reported under its own name, for example
// Cases/VersionGreater.ComparesPartByPart/TenAfterNine.
INSTANTIATE_TEST_SUITE_P(Cases, VersionGreater, ::testing::ValuesIn(kVersions),
                         [](const ::testing::TestParamInfo<VersionCase>& row) { return std::string(row.param.name); });

// A current version equal to the answer's gives None. A newer answer version gives Optional. A
// lowest version above the current one gives Forced, even when the answer's version equals the
// current one.
TEST(UpdateDecision, TheLowestVersionForcesTheCurrentOneOffers)
{
    session::UpdateCheckAnswer answer;
    answer.version = QStringLiteral("2.1.2");
    answer.lowestVersion = QStringLiteral("2.0");
    EXPECT_EQ(UpdateDecision::offerFor(QStringLiteral("2.1.2"), answer), UpdateDecision::Offer::None);
    answer.version = QStringLiteral("2.2.0");
    EXPECT_EQ(UpdateDecision::offerFor(QStringLiteral("2.1.2"), answer), UpdateDecision::Offer::Optional);
    answer.lowestVersion = QStringLiteral("3.0");
    answer.version = QStringLiteral("2.1.2");
    EXPECT_EQ(UpdateDecision::offerFor(QStringLiteral("2.1.2"), answer), UpdateDecision::Offer::Forced);
}

TEST(UpdaterStart, DecisionsFromWhatItFinds)
{
    using Result = platform::SingleInstance::Result;
    using Start = CkavrenupApp::Start;
    // HeldByOther wins even when every check passes.
    EXPECT_EQ(CkavrenupApp::decide(Result::HeldByOther, true, true, true), Start::AlreadyRunning);
    // With both the second and the fourth flag false the result is ShellMissing, so the second
    // flag is checked before the fourth.
    EXPECT_EQ(CkavrenupApp::decide(Result::Acquired, false, true, false), Start::ShellMissing);
    EXPECT_EQ(CkavrenupApp::decide(Result::Acquired, true, false, true), Start::ValidationFailed);
    EXPECT_EQ(CkavrenupApp::decide(Result::Acquired, true, true, false), Start::ShellUnreadable);
    EXPECT_EQ(CkavrenupApp::decide(Result::Acquired, true, true, true), Start::HandOver);
    // Unavailable leads to the same result as Acquired.
    EXPECT_EQ(CkavrenupApp::decide(Result::Unavailable, true, true, true), Start::HandOver)
        << "a lock that cannot be made does not stop the start";
    // The path is put in double quotes and followed by " /start".
    EXPECT_EQ(CkavrenupApp::shellCommandLine(QStringLiteral("/opt/kavren/kavrenbox")),
              QStringLiteral("\"/opt/kavren/kavrenbox\" /start"));
}

// A folder of the user's runs the vendor's package; a system install, which only root can change,
// hands a Debian package to the desktop's installer and otherwise sends the user to the package
// manager.
TEST(UpdaterStart, TheUpdateRouteFollowsWhoOwnsTheProgramFolder)
{
    using Route = CkavrenupApp::Route;
    const struct
    {
        bool systemInstall;
        const char* url;
        Route route;
    } cases[] = {
        { false, "http://127.0.0.1/files/update/kavren-update", Route::RunPackage },
        { false, "http://127.0.0.1/files/kavren-toolbox_2.2.0_amd64.deb", Route::RunPackage },
        { true, "http://127.0.0.1/files/kavren-toolbox_2.2.0_amd64.deb", Route::OpenWithDesktop },
        { true, "https://example.com/pkg/KAVREN.DEB?sig=1", Route::OpenWithDesktop },
        { true, "http://127.0.0.1/files/update/kavren-update", Route::PackageManager },
        { true, "http://127.0.0.1/files/update.deb.exe", Route::PackageManager },
        { true, "", Route::PackageManager },
    };
    // A user's folder always gets RunPackage. A system install opens a URL whose path ends in
    // ".deb", in any case and whatever the query, with the desktop. Anything else, including
    // ".deb.exe" and an empty URL, goes to PackageManager.
    for (const auto& c : cases) {
        EXPECT_EQ(CkavrenupApp::routeFor(c.systemInstall, QString::fromLatin1(c.url)), c.route)
            << c.url << (c.systemInstall ? " (system install)" : "");
    }
    // Only the desktop route stores the package under a ".deb" name; the default route does not.
    EXPECT_TRUE(
        CkavrenupApp::packagePath(QStringLiteral("/d"), Route::OpenWithDesktop).endsWith(QLatin1String(".deb")));
    EXPECT_FALSE(CkavrenupApp::packagePath(QStringLiteral("/d")).endsWith(QLatin1String(".deb")));
}

TEST(UpdaterStart, TheClientDigestIsTheShellsMd5AndTheUpdateAddressIsKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shell = dir.filePath(QStringLiteral("kavrenbox"));
    FileService::writeFile(shell, "abc");
    // The digest follows the file's bytes: the same bytes give the same value again, new bytes
    // give a new one, and a missing file gives an empty text.
    EXPECT_EQ(CkavrenupApp::clientDigest(shell, dir.path()), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Kept, and taken again while the program is the same file; a changed program is read anew.
    EXPECT_EQ(CkavrenupApp::clientDigest(shell, dir.path()), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    FileService::writeFile(shell, "abd");
    EXPECT_EQ(CkavrenupApp::clientDigest(shell, dir.path()), QStringLiteral("4911e516e5aa21d327512e0c8b197616"));
    EXPECT_TRUE(CkavrenupApp::clientDigest(dir.filePath(QStringLiteral("missing")), dir.path()).isEmpty());
    // The URL is written to "boxupdate.ini" in the program folder, under section "url" and key
    // "url".
    CkavrenupApp::keepUpdateUrl(dir.path(), QStringLiteral("http://h/p.exe"));
    EXPECT_EQ(platform::ProfileFile::read(dir.filePath(QStringLiteral("boxupdate.ini")), QStringLiteral("url"),
                                          QStringLiteral("url")),
              QStringLiteral("http://h/p.exe"));
}

// A key pair made for the test, and signatures with it.
class Signer
{
public:
    // Every Signer makes a fresh Ed25519 key pair, so the vendor's and another signer's keys
    // differ.
    Signer()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    {
    }
    QByteArray publicKey() const
    {
        // Ed25519 keys are stored raw, as kKeySize bytes.
        QByteArray raw(PackageSignature::kKeySize, '\0');
        size_t length = static_cast<size_t>(raw.size());
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return raw;
    }
    QByteArray sign(const QByteArray& message) const
    {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(PackageSignature::kSignatureSize, '\0');
        size_t length = static_cast<size_t>(signature.size());
        // Ed25519 signs in one shot with no separate digest, hence the null digest and a single
        // EVP_DigestSign call.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.constData()),
                       static_cast<size_t>(message.size()));
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

TEST(PackageSignature, OnlyTheVendorsSignatureOfExactlyThesePackageBytesPasses)
{
    const Signer vendor;
    const Signer other;
    const QByteArray package = QByteArrayLiteral("#!/bin/sh\necho update\n");
    const QByteArray signature = vendor.sign(package);
    const auto verify = [&](const QByteArray& key, const QByteArray& message, const QByteArray& sig) {
        return PackageSignature::verify(key, message.constData(), message.size(), sig);
    };
    EXPECT_TRUE(verify(vendor.publicKey(), package, signature));
    QByteArray changed = package;
    // One byte of the package is changed while the signature stays the same.
    changed[3] = 'X';
    EXPECT_FALSE(verify(vendor.publicKey(), changed, signature)) << "a changed package";
    EXPECT_FALSE(verify(vendor.publicKey(), package, other.sign(package))) << "another key's signature";
    EXPECT_FALSE(verify(other.publicKey(), package, signature)) << "checked with another key";
    // Ed25519 signatures are 64 bytes long, so this one is a single byte short.
    EXPECT_FALSE(verify(vendor.publicKey(), package, signature.left(63))) << "a short signature";
    EXPECT_FALSE(verify(vendor.publicKey(), package, QByteArray())) << "no signature";
    EXPECT_FALSE(verify(QByteArray(), package, signature)) << "no key";
    // deploymentKey() is expected to be exactly kKeySize bytes long in the default build.
    EXPECT_EQ(PackageSignature::deploymentKey().size(), PackageSignature::kKeySize) << "the default build makes a key";
}

// The package download against the dev service's files, with a vendor key.
class PackageFetch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_service.ok());
        ASSERT_TRUE(m_local.isValid());
        // A package of a little over 200 kB, followed by a shell script header.
        m_package = QByteArray(200000, 'p') + QByteArrayLiteral("#!/bin/sh\n");
    }
    void serve(const QByteArray& package, const QByteArray* signature)
    {
        // The package is served as files/pkg and its signature, when there is one, as
        // files/pkg.sig.
        FileService::writeFile(QString::fromStdString(m_service.root() + "/files/pkg"), package.toStdString());
        if (signature)
            FileService::writeFile(QString::fromStdString(m_service.root() + "/files/pkg.sig"),
                                   signature->toStdString());
    }
    PackageDownload::Outcome fetch(const QByteArray& key)
    {
        // The download is made afresh for each fetch, so a test can call fetch several times with
        // different keys.
        PackageDownload download(m_service.url("pkg"), path(), key, {}, 100);
        return download.run();
    }
    QString path() const { return m_local.filePath(QStringLiteral("Kavren工具箱更新包")); }

    FileService m_service;
    QTemporaryDir m_local;
    Signer m_vendor;
    QByteArray m_package;
};

TEST_F(PackageFetch, AGenuinePackageIsKeptExecutableAndALeftoverIsReplacedFromByteZero)
{
    // A file already lies at the target path before the download starts.
    FileService::writeFile(path(), "left over from an earlier run");
    const QByteArray signature = m_vendor.sign(m_package);
    serve(m_package, &signature);
    EXPECT_EQ(fetch(m_vendor.publicKey()), PackageDownload::Outcome::Ready);
    // The file on disk afterwards is exactly the served package, so nothing of the earlier file is
    // kept.
    EXPECT_EQ(FileService::readFile(path()), m_package.toStdString());
    EXPECT_TRUE(QFileInfo(path()).isExecutable());
    // The signature is fetched but no .sig file is left next to the package.
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".sig")));
    // The first request asks for the whole file from byte 0, not from the end of the leftover
    // file.
    EXPECT_EQ(m_service.ranges("pkg").front(), "bytes=0-");
}

struct BadPackageCase
{
    const char* name;
    int signature; // 0 none, 1 another key's, 2 of other bytes
    PackageDownload::Outcome outcome;
};
KAVREN_PRINT_ROW(BadPackageCase)

class BadPackage : public PackageFetch, public ::testing::WithParamInterface<BadPackageCase>
{
};

TEST_P(BadPackage, IsDeletedAndNeverReady)
{
    const Signer stranger;
    QByteArray signature;
    // The signature is made by a stranger's key (1), by the vendor over the package plus one extra
    // byte (2), or left out entirely (0).
    if (GetParam().signature == 1)
        signature = stranger.sign(m_package);
    else if (GetParam().signature == 2)
        signature = m_vendor.sign(m_package + "x");
    serve(m_package, GetParam().signature ? &signature : nullptr);
    EXPECT_EQ(fetch(m_vendor.publicKey()), GetParam().outcome);
    // Whatever the outcome, neither the package nor a signature file remains at the target path.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".sig")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPackage,
    ::testing::Values(BadPackageCase { "Unsigned", 0, PackageDownload::Outcome::NoSignature },
                      BadPackageCase { "SignedByAnotherKey", 1, PackageDownload::Outcome::Forged },
                      BadPackageCase { "SignatureOfOtherBytes", 2, PackageDownload::Outcome::Forged }),
    [](const ::testing::TestParamInfo<BadPackageCase>& row) { return std::string(row.param.name); });

TEST_F(PackageFetch, ARefusedPackageEndsTheRunAndABuildWithoutKeyRunsItUnchecked)
{
    // Nothing has been served yet, so the server answers 404 and the run ends as Refused.
    EXPECT_EQ(fetch(m_vendor.publicKey()), PackageDownload::Outcome::Refused) << "nothing served: 404";
    serve(m_package, nullptr);
    // An empty key skips the check, so a package served without any signature is accepted as Ready
    // and made executable.
    EXPECT_EQ(fetch(QByteArray()), PackageDownload::Outcome::Ready);
    EXPECT_TRUE(QFileInfo(path()).isExecutable());
}

} // namespace
