// The desktop's keyring for real: a session bus and a gnome-keyring-daemon of the test's own,
// with an unlocked login keyring in a temporary home. The bus starts no service by itself, so
// no keyring of the machine's user is touched, and both daemons end with the test (even when
// it crashes: they are killed when the test process goes).
#include "account/SavedAccountStore.h"
#include "platform/linux/SecretServiceVault.h"
#include "session/CurrentUser.h"
#include "tests/support/Printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

#include <signal.h>
#include <sys/prctl.h>

namespace {

using account::SavedAccount;
using account::SavedAccountStore;
using platform::SecretServiceVault;

// Writes without reporting failure: a file that cannot be opened is simply not written, so a bad
// path shows up later, for example as a bus that never prints its address.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(text);
}

// Gives an empty array when the file cannot be opened, so the callers' contains() checks run
// against nothing rather than failing here.
QByteArray readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A child that is killed when this process ends, however it ends.
std::unique_ptr<QProcess> childOfThisTest()
{
    auto process = std::make_unique<QProcess>();
    // The modifier runs in the child after fork and before exec, so the death signal is set on the
    // daemon itself, and the kernel kills it with SIGKILL once its parent goes.
    process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    return process;
}

void stop(std::unique_ptr<QProcess>& process)
{
    if (!process)
        return;
    // SIGTERM first with three seconds to exit, then SIGKILL and a second wait, so the QProcess is
    // not dropped while its process still runs.
    process->terminate();
    if (!process->waitForFinished(3000)) {
        process->kill();
        process->waitForFinished(3000);
    }
    // The pointer is left null, so stopping the same process twice returns at the first check.
    process.reset();
}

// A session bus of its own in `dir`; with `serviceDir`, the services described there can be
// started on demand, without it none.
class PrivateBus
{
public:
    explicit PrivateBus(const QString& dir, const QString& serviceDir = QString())
    {
        const QString config = dir + QStringLiteral("/bus.conf");
        // With unix:dir= the daemon picks its own socket name inside `dir`, so the real address is
        // known only from what it prints. EXTERNAL authenticates by the peer's uid.
        QByteArray text = "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><auth>EXTERNAL</auth><listen>unix:dir="
            + dir.toUtf8() + "</listen>";
        if (!serviceDir.isEmpty())
            text += "<servicedir>" + serviceDir.toUtf8() + "</servicedir>";
        // Any name may be owned and any message sent, so gnome-keyring-daemon can take the Secret
        // Service's name and the vault can reach it.
        text += "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        writeText(config, text);
        m_process = childOfThisTest();
        // --nofork keeps the daemon as this QProcess's child, so stop() and the death signal reach
        // it; --print-address=1 writes the address and a newline to standard output.
        m_process->start(QStringLiteral("dbus-daemon"),
                         { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1") });
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        // Reads until a whole line arrives, five seconds pass or the daemon exits; each wait lasts
        // at most 100 ms, so an early exit is noticed quickly.
        while (!out.contains('\n') && timer.elapsed() < 5000 && m_process->state() != QProcess::NotRunning) {
            m_process->waitForReadyRead(100);
            out += m_process->readAllStandardOutput();
        }
        // Without a full line m_address stays empty, and every caller treats an empty address as a
        // bus that did not start.
        if (out.contains('\n'))
            m_address = out.left(out.indexOf('\n')).trimmed();
    }
    ~PrivateBus() { stop(m_process); }

    const QByteArray& address() const { return m_address; }

private:
    std::unique_ptr<QProcess> m_process;
    QByteArray m_address;
};

// The probe answers within about its timeout on every kind of bus, and says yes only where the
// Secret Service runs or can be started.
enum class Bus {
    // No address at all: the probe is given an empty QByteArray.
    None,
    // An address whose socket file never exists in the fresh directory, so connecting fails at
    // once.
    NoSocket,
    Silent, // a socket that takes the connection and never says a word
    // A working bus with no service files, so nothing owns or can start the Secret Service's name.
    Bare,
    // A working bus whose service directory describes org.freedesktop.secrets.
    Activatable,
};

struct ProbeRow
{
    const char* name;
    Bus bus;
    // What the probe must return for this kind of bus.
    bool has;
};

KAVREN_PRINT_ROW(ProbeRow)

class KeyringProbe : public ::testing::TestWithParam<ProbeRow>
{
};

// Builds one kind of bus per row and times a single probe; the 500 ms above the probe's own
// timeout covers connecting and the call's overhead.
TEST_P(KeyringProbe, AnswersInTimeAndOnlyWhereTheServiceIs)
{
    QTemporaryDir dir;
    QByteArray address;
    std::unique_ptr<PrivateBus> bus;
    // Declared in the test's scope so it keeps listening until the probe returns; no event loop
    // runs, so accepted connections are never read or answered.
    QLocalServer silent;
    switch (GetParam().bus) {
    case Bus::None:
        break;
    case Bus::NoSocket:
        address = "unix:path=" + dir.filePath(QStringLiteral("nobody")).toUtf8();
        break;
    case Bus::Silent:
        ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));
        address = "unix:path=" + silent.fullServerName().toUtf8();
        break;
    case Bus::Bare:
        bus = std::make_unique<PrivateBus>(dir.path());
        address = bus->address();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        break;
    case Bus::Activatable: {
        // Described, never started: the probe only reads the list.
        const QString services = dir.filePath(QStringLiteral("services"));
        ASSERT_TRUE(QDir().mkpath(services));
        // dbus-daemon reads activatable names from .service files in the service directory;
        // /bin/false would exit without owning the name, so only the listing can make the probe
        // say yes.
        writeText(services + QStringLiteral("/org.freedesktop.secrets.service"),
                  "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/false\n");
        bus = std::make_unique<PrivateBus>(dir.path(), services);
        address = bus->address();
        ASSERT_FALSE(address.isEmpty()) << "dbus-daemon did not start";
        break;
    }
    }
    QElapsedTimer timer;
    timer.start();
    // Uses the probe's default timeout, which the next check bounds.
    EXPECT_EQ(SecretServiceVault::probe(address), GetParam().has);
    EXPECT_LT(timer.elapsed(), SecretServiceVault::kProbeTimeoutMs + 500);
}

// Each row's name becomes the test's suffix, e.g.
// Table/KeyringProbe.AnswersInTimeAndOnlyWhereTheServiceIs/busNeverAnswers.
INSTANTIATE_TEST_SUITE_P(Table, KeyringProbe,
                         ::testing::Values(ProbeRow { "noBusAddress", Bus::None, false },
                                           ProbeRow { "nothingListens", Bus::NoSocket, false },
                                           ProbeRow { "busNeverAnswers", Bus::Silent, false },
                                           ProbeRow { "busWithoutTheService", Bus::Bare, false },
                                           ProbeRow { "serviceStartedOnDemand", Bus::Activatable, true }),
                         [](const ::testing::TestParamInfo<ProbeRow>& row) { return std::string(row.param.name); });

// The bus and the keyring daemon, shared by the tests of the suite.
struct KeyringSession
{
    // Holds the bus's socket and config, home and runtime; as a member it is destroyed after the
    // destructor body has stopped both daemons.
    QTemporaryDir root;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QProcess> daemon;
    QString why; // empty when the keyring answers

    KeyringSession()
    {
        const QString home = root.filePath(QStringLiteral("home"));
        const QString runtime = root.filePath(QStringLiteral("runtime"));
        QDir().mkpath(home);
        QDir().mkpath(runtime);
        // Mode 0700, as the XDG base directory rules require of a runtime directory.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // No service directory is given, so the keyring daemon has to be started here rather than
        // on demand.
        bus = std::make_unique<PrivateBus>(root.path());
        if (bus->address().isEmpty()) {
            why = QStringLiteral("dbus-daemon did not start");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Removed so the daemon takes nothing from the user's session: no display or control
        // socket, and config and cache fall back under the temporary HOME.
        for (const char* name :
             { "DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL", "XDG_CONFIG_HOME", "XDG_CACHE_HOME" })
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("HOME"), home);
        // Points the data directory into the temporary home, so the login keyring is created there
        // rather than in the user's.
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(bus->address()));
        daemon = childOfThisTest();
        daemon->setProcessEnvironment(env);
        // Merged so the message read on failure includes what the daemon wrote to standard error.
        daemon->setProcessChannelMode(QProcess::MergedChannels);
        // The login keyring is created and unlocked with the password read from standard input.
        daemon->start(
            QStringLiteral("gnome-keyring-daemon"),
            { QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets") });
        if (!daemon->waitForStarted(5000)) {
            why = QStringLiteral("gnome-keyring-daemon did not start");
            return;
        }
        // The password has no newline; closing the write channel right after gives the daemon end
        // of input, which ends the password.
        daemon->write("test-login");
        daemon->waitForBytesWritten(5000);
        daemon->closeWriteChannel();
        QElapsedTimer timer;
        timer.start();
        // Polls with a 500 ms probe every 50 ms until the name answers, giving up after about five
        // seconds or as soon as the daemon exits.
        while (!SecretServiceVault::probe(bus->address(), 500)) {
            if (timer.elapsed() > 5000 || daemon->state() == QProcess::NotRunning) {
                why = QStringLiteral("gnome-keyring-daemon did not take the Secret Service's name: ")
                    + QString::fromUtf8(daemon->readAll());
                return;
            }
            QThread::msleep(50);
        }
        // Every vault of this process talks to this bus from now on.
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address());
    }
    ~KeyringSession()
    {
        // The keyring daemon is stopped before its bus, and both before the temporary directory is
        // removed.
        stop(daemon);
        bus.reset();
    }
};

class RealKeyring : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // With the executable missing, s_session stays null and every test skips; with it present
        // but failing, `why` is set and every test fails in SetUp with that reason.
        if (!QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
            s_session = new KeyringSession;
    }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }
    void SetUp() override
    {
        if (!s_session)
            GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        ASSERT_TRUE(s_session->why.isEmpty()) << s_session->why.toStdString();
        // Checked with each test's own new vault, after the session has pointed the environment at
        // the private bus.
        ASSERT_TRUE(m_vault->available());
    }

    // Sets only the two fields the stored account and its password come from.
    static session::CurrentUser user(const char* phone, const QString& password)
    {
        session::CurrentUser u;
        u.phone = QString::fromLatin1(phone);
        u.password = password;
        return u;
    }

    static KeyringSession* s_session;
    std::shared_ptr<SecretServiceVault> m_vault = std::make_shared<SecretServiceVault>();
};

KeyringSession* RealKeyring::s_session = nullptr;

TEST_F(RealKeyring, AnEntryIsStoredReplacedFoundAndRemoved)
{
    const QString account = QStringLiteral("13800000001");
    const QString password = QStringLiteral("kavren123 密码");
    // The keyring is fresh in a temporary home, so the account starts without an entry.
    EXPECT_FALSE(m_vault->lookup(account).has_value());
    ASSERT_TRUE(m_vault->store(account, QStringLiteral("first")));
    // The second store replaces the first, as the lookup below returns only the second password;
    // the non-ASCII text checks the round trip through the keyring.
    ASSERT_TRUE(m_vault->store(account, password));
    EXPECT_EQ(m_vault->lookup(account), std::optional<QString>(password));
    EXPECT_FALSE(m_vault->lookup(QStringLiteral("13800000002")).has_value()) << "one entry per account";
    EXPECT_TRUE(m_vault->remove(account));
    EXPECT_FALSE(m_vault->lookup(account).has_value());
    EXPECT_TRUE(m_vault->remove(account)) << "no entry afterwards is what was asked";
}

TEST_F(RealKeyring, SavedAccountsKeepTheirPasswordsThereAndTheFileNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.json"));
    // Written where there was no keyring: A's password is in the file.
    writeText(path,
              "{\"userinfolist\":[{\"LoginTime\":\"20261201090000\",\"UserImgUrl\":\"\",\"account\":"
              "\"13800000011\",\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\",\"password\":\"pa-secret\"}]}\n");
    {
        // The store lives in its own scope, so the file is read only after it is gone.
        SavedAccountStore store(path, m_vault);
        store.load();
        ASSERT_EQ(store.accounts().size(), 1);
        EXPECT_EQ(store.accounts().first().password, QStringLiteral("pa-secret"));
        ASSERT_TRUE(
            store.save(user("13800000012", QStringLiteral("pb-secret")), QStringLiteral("1"), QStringLiteral("1")));
    }
    const QByteArray file = readText(path);
    // "-secret" matches both passwords, so neither may be left in the file.
    EXPECT_FALSE(file.contains("-secret")) << file.toStdString();
    // A's record keeps its other fields, in the same order, with only the password emptied: A's
    // password moved to the keyring when B's save rewrote the file.
    EXPECT_TRUE(file.contains("\"account\":\"13800000011\",\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\","
                              "\"password\":\"\""))
        << file.toStdString();
    EXPECT_EQ(m_vault->lookup(QStringLiteral("13800000011")), std::optional<QString>(QStringLiteral("pa-secret")));
    EXPECT_EQ(m_vault->lookup(QStringLiteral("13800000012")), std::optional<QString>(QStringLiteral("pb-secret")));

    // Read where there is no keyring: listed without passwords, and writing leaves the entries.
    {
        // Without a vault the emptied passwords load as empty; writing them back must leave both
        // keyring entries, which the next store finds.
        SavedAccountStore bare(path);
        bare.load();
        ASSERT_EQ(bare.accounts().size(), 2);
        EXPECT_TRUE(bare.accounts().at(0).password.isEmpty());
        ASSERT_TRUE(bare.writeList(bare.accounts()));
    }
    // The next run with the keyring offers both passwords; removing an account takes its entry.
    SavedAccountStore store(path, m_vault);
    store.load();
    QStringList passwords;
    for (const SavedAccount& a : store.accounts())
        passwords.append(a.password);
    // B comes first because it was saved after A's recorded login time; A's password comes from
    // the keyring.
    EXPECT_EQ(passwords, (QStringList { QStringLiteral("pb-secret"), QStringLiteral("pa-secret") }));
    // Removing an account also removes its keyring entry.
    ASSERT_TRUE(store.remove(QStringLiteral("13800000011")));
    EXPECT_FALSE(m_vault->lookup(QStringLiteral("13800000011")).has_value());
    // B's entry is removed so the suite's later test starts from a keyring without it.
    EXPECT_TRUE(m_vault->remove(QStringLiteral("13800000012")));
}

// Last of the suite: a keyring that once did not answer stays unasked for the rest of the run.
TEST_F(RealKeyring, AStuckKeyringCostsOneWaitAndThePasswordsStayInTheFile)
{
    // Stored while the daemon still answers, so loading has a real entry to look up.
    ASSERT_TRUE(m_vault->store(QStringLiteral("13800000021"), QStringLiteral("pc-secret")));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("UserInfo.json"));
    writeText(path,
              "{\"userinfolist\":[{\"LoginTime\":\"2\",\"UserImgUrl\":\"\",\"account\":\"13800000021\","
              "\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\",\"password\":\"\"},{\"LoginTime\":\"1\","
              "\"UserImgUrl\":\"\",\"account\":\"13800000022\",\"isAutoLogin\":\"0\",\"isKeepPwd\":\"1\","
              "\"password\":\"\"}]}\n");
    // SIGSTOP freezes the daemon: its socket stays open, but calls go unanswered until they time
    // out.
    const qint64 daemon = s_session->daemon->processId();
    ASSERT_EQ(kill(daemon, SIGSTOP), 0);
    SavedAccountStore store(path, m_vault);
    QElapsedTimer timer;
    timer.start();
    // Both records keep passwords and have empty ones in the file, so both could be looked up; a
    // wait under one call timeout plus a second shows that only the first was asked.
    store.load();
    const qint64 waited = timer.elapsed();
    // Saved while the keyring is stuck, so the new password has to be kept in the file.
    ASSERT_TRUE(store.save(user("13800000023", QStringLiteral("pd-secret")), QStringLiteral("1"), QStringLiteral("0")));
    // Resumed before the checks, so the shared daemon can answer and stop normally at teardown.
    kill(daemon, SIGCONT);
    EXPECT_LT(waited, SecretServiceVault::kCallTimeoutMs + 1000) << "one wait for two accounts";
    // The vault reports itself unavailable after the timed-out call, and the first listed account
    // is left without a password.
    EXPECT_FALSE(m_vault->available());
    ASSERT_EQ(store.accounts().size(), 2);
    EXPECT_TRUE(store.accounts().at(0).password.isEmpty());
    EXPECT_TRUE(readText(path).contains("\"password\":\"pd-secret\"")) << "kept in the file instead";
}

} // namespace
