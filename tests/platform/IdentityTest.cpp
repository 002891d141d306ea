// Machine identity, service addresses and the executable folder.
#include "platform/ExeDir.h"
#include "platform/HostLookup.h"
#include "platform/MacAddress.h"
#include "platform/ServiceConfig.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Only the first address in the list is used; each byte becomes an upper-case hex pair, and the
// pairs are joined by dashes.
TEST(MacAddress, FormatsFirstAddressUpperCaseWithDashes)
{
    const QList<QByteArray> addresses { QByteArray::fromHex("0a1bc2d3e4f5"), QByteArray::fromHex("001122334455") };
    EXPECT_EQ(platform::MacAddress::fromAddresses(addresses), QStringLiteral("0A-1B-C2-D3-E4-F5"));
}

TEST(MacAddress, EmptyWithoutAdapter)
{
    EXPECT_EQ(platform::MacAddress::fromAddresses({}), QString());
}

TEST(MacAddress, FirstAdapterWinsEvenWithoutAddress)
{
    // A listed adapter with a short address is still the one used, padded with zero bytes.
    const QList<QByteArray> addresses { QByteArray::fromHex("ab"), QByteArray::fromHex("001122334455") };
    // The full address in second place is ignored, because position in the list decides which
    // address is used, not its length.
    EXPECT_EQ(platform::MacAddress::fromAddresses(addresses), QStringLiteral("AB-00-00-00-00-00"));
}

// The live reading is checked against the adapters listed under /sys/class/net.
TEST(MacAddress, MachineTextIsOneOfTheMachinesAdaptersOrEmptyWithoutAny)
{
    // What the kernel lists, read apart from Qt: every adapter but loopback with its address.
    QStringList adapters;
    const QStringList names = QDir(QStringLiteral("/sys/class/net")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        QFile type(QStringLiteral("/sys/class/net/%1/type").arg(name));
        QFile address(QStringLiteral("/sys/class/net/%1/address").arg(name));
        // An adapter whose type or address file cannot be opened is skipped, not counted.
        if (!type.open(QIODevice::ReadOnly) || !address.open(QIODevice::ReadOnly))
            continue;
        if (type.readAll().trimmed() == "772") // ARPHRD_LOOPBACK
            continue;
        // The kernel writes lower-case pairs separated by colons, so "0a:1b:..." is turned into
        // "0A-1B-..." to match the tested format.
        adapters.append(
            QString::fromLatin1(address.readAll().trimmed()).toUpper().replace(QLatin1Char(':'), QLatin1Char('-')));
    }
    const QString text = platform::MacAddress::text();
    // With no adapter the text must be empty; otherwise it must be six dash-joined pairs and equal
    // one of the listed adapters.
    if (adapters.isEmpty()) {
        EXPECT_EQ(text, QString()) << "no adapter: empty text";
    } else {
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$")).match(text).hasMatch())
            << text.toStdString();
        EXPECT_TRUE(adapters.contains(text))
            << text.toStdString() << " not in " << adapters.join(QLatin1Char(' ')).toStdString();
    }
}

// The base ends in a slash and the path has none; the result has a single slash between them.
TEST(ServiceConfig, JoinsWithExactlyOneSlash)
{
    EXPECT_EQ(platform::ServiceConfig::joinUrl(QStringLiteral("https://host/"), QStringLiteral("Course/Index")),
              QStringLiteral("https://host/Course/Index"));
}

// The variables are unset at the end so that later tests read the defaults again.
TEST(ServiceConfig, EnvironmentOverridesBaseUrlAndPort)
{
    qputenv("KAVREN_BASE_URL", "http://127.0.0.1:9999");
    qputenv("KAVREN_SESSION_PORT", "61234");
    EXPECT_EQ(platform::ServiceConfig::baseUrl(), QStringLiteral("http://127.0.0.1:9999/"));
    EXPECT_EQ(platform::ServiceConfig::pageUrl(QStringLiteral("UserCenter")),
              QStringLiteral("http://127.0.0.1:9999/UserCenter"));
    EXPECT_EQ(platform::ServiceConfig::sessionPort(), 61234);
    qputenv("KAVREN_SESSION_PORT", "not-a-port");
    // A port value that is not a number falls back to 60001.
    EXPECT_EQ(platform::ServiceConfig::sessionPort(), 60001);
    qunsetenv("KAVREN_BASE_URL");
    qunsetenv("KAVREN_SESSION_PORT");
    // Without the override, the base address still ends in a slash.
    EXPECT_TRUE(platform::ServiceConfig::baseUrl().endsWith(QLatin1Char('/')));
}

// Names under the ".invalid" top-level domain never resolve, so the fallback is returned. An IP
// literal comes back as itself, and an empty host takes the fallback.
TEST(HostLookup, FallsBackWhenHostDoesNotResolve)
{
    EXPECT_EQ(platform::HostLookup::resolveOr(QStringLiteral("no-such-host.invalid"), QStringLiteral("10.1.2.3")),
              QStringLiteral("10.1.2.3"));
    EXPECT_EQ(platform::HostLookup::resolveOr(QStringLiteral("127.0.0.1"), QStringLiteral("10.1.2.3")),
              QStringLiteral("127.0.0.1"));
    EXPECT_EQ(platform::HostLookup::resolveOr(QString(), QStringLiteral("10.1.2.3")), QStringLiteral("10.1.2.3"));
}

// The cut is made at the last forward or backward slash, so the Windows path gives "C:\Kavren". A
// bare name with no separator gives an empty string.
TEST(ExeDir, CutsBeforeLastSeparator)
{
    EXPECT_EQ(platform::ExeDir::fromExecutablePath(QStringLiteral("/opt/kavren/kavrenbox")),
              QStringLiteral("/opt/kavren"));
    EXPECT_EQ(platform::ExeDir::fromExecutablePath(QStringLiteral("C:\\Kavren\\kavrenbox.exe")),
              QStringLiteral("C:\\Kavren"));
    EXPECT_EQ(platform::ExeDir::fromExecutablePath(QStringLiteral("kavrenbox")), QString());
}

// The folder of the running test binary, whose file() joins names as DataDir::file does.
TEST(ExeDir, RunningExecutableFolderHasNoTrailingSeparatorAndJoinsFiles)
{
    const QString dir = platform::ExeDir::path();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_FALSE(dir.endsWith(QLatin1Char('/')));
    EXPECT_EQ(platform::ExeDir::file(QStringLiteral("\\UserInfo.ini")), dir + QStringLiteral("/UserInfo.ini"));
    EXPECT_EQ(platform::ExeDir::file(QStringLiteral("cache")), dir + QStringLiteral("/cache"));
}

} // namespace
