// The shell killed (SIGKILL) at random moments while it saves its files and installs and updates
// a many-file app, N times (default 200). Each round starts the shell (logged in automatically:
// it writes "UserInfo.json" and "UserInfo.ini"), waits for the catalogue and presses the app's
// button (安装, 更新 or 重新安装; the served version alternates between rounds, so most rounds
// replace the installed version), and kills the shell a random time later, from before the
// press to just after the install (the first two rounds measure how long an install takes here
// and are killed only once theirs completed). After every kill:
//  - "UserInfo.json" reads and holds the account, "UserInfo.ini" is whole INI text, and the
//    version record reads;
//  - the app folder holds exactly one version (all files, one content), unless a switch journal
//    says a switch stands half done; then
//  - once the next start has run its recovery, the folder holds one version and the record
//    names exactly that version (no record, no folder).
// A last round is not killed: the install completes.
//   kavren_robust_kill [--kills N] [--files N] [--seed S]   (needs the stage, under xvfb-run)
// Prints the figures; exits 1 when a check failed.
#include "account/SavedAccountStore.h"
#include "bench/ProcessFigures.h"
#include "bench/robustness/RobustnessRun.h"
#include "tests/support/ShellSession.h"
#include "tests/support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <random>

namespace {

const QString kAppId = QStringLiteral("90");
const QString kCatalogue = QStringLiteral("RIRororiva/Index");

// A zip archive of `files` small files in 20 folders, each holding the version text.
bool makeVersion(const QString& archive, const QString& version, int files)
{
    QTemporaryDir tree;
    for (int i = 0; i < files; ++i) {
        const QString folder = tree.filePath(QStringLiteral("part%1").arg(i % 20));
        QDir().mkpath(folder);
        if (!bench::RobustnessRun::writeFile(folder + QStringLiteral("/f%1.txt").arg(i), version.toUtf8()))
            return false;
    }
    return QProcess::execute(QStringLiteral("bsdtar"),
                             { QStringLiteral("-a"), QStringLiteral("-cf"), archive, QStringLiteral("-C"), tree.path(),
                               QStringLiteral(".") })
        == 0;
}

// The version every file of the folder holds; "mixed" when they differ or some are missing,
// "" without a folder.
QString versionIn(const QString& folder, int files)
{
    if (!QFileInfo(folder).isDir())
        return {};
    QString version;
    int found = 0;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString text = QString::fromUtf8(bench::RobustnessRun::readFile(it.next()));
        if (!version.isEmpty() && text != version)
            return QStringLiteral("mixed");
        version = text;
        ++found;
    }
    return found == files ? version : QStringLiteral("mixed");
}

// Whole INI text: every line a section, a key=value pair, a comment or empty.
bool wholeIni(const QByteArray& text)
{
    if (text.isEmpty())
        return false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(';') || (line.startsWith('[') && line.endsWith(']')))
            continue;
        if (!line.contains('='))
            return false;
    }
    return true;
}

class KillRun
{
public:
    KillRun(QString filesDir, QString catalogue, int files)
        : m_filesDir(std::move(filesDir))
        , m_catalogue(std::move(catalogue))
        , m_files(files)
        , m_session({ QStringLiteral("--files"), m_filesDir, QStringLiteral("--catalogue"), m_catalogue })
    {
    }

    testsupport::ShellSession& session() { return m_session; }
    QString data(const QString& name) { return m_session.staged().file(name); }
    QString appFolder() { return data(QStringLiteral("Applib/") + kAppId); }

    // Serves `version` of the app from now on.
    bool serve(const QString& version)
    {
        const QString archive = m_filesDir + QStringLiteral("/apps/many-") + version + QStringLiteral(".zip");
        if (!QFileInfo::exists(archive) && !makeVersion(archive, version, m_files))
            return false;
        QFile::remove(m_filesDir + QStringLiteral("/apps/many.zip"));
        if (!QFile::copy(archive, m_filesDir + QStringLiteral("/apps/many.zip")))
            return false;
        const QByteArray catalogue = "{\"apps\":[{\"Id\":\"90\",\"Name\":\"多文件工具\",\"ExeFileName\":\"tool\","
                                     "\"DownloadUrl\":\"/files/apps/many.zip\",\"VersionString\":\""
            + version.toUtf8()
            + "\",\"Description\":\"robustness\",\"Size\":\"1 MB\",\"Category\":\"数据分析\",\"Cost\":0}]}";
        return bench::RobustnessRun::writeFile(m_catalogue, catalogue);
    }

    // Starts the shell and waits until the catalogue has loaded; false when it did not.
    bool start()
    {
        m_mark = m_session.mark();
        if (!testsupport::ShellSession::writeAutoLoginFiles(m_session.staged().dir()))
            return false;
        m_session.startShell();
        return !m_session.staged().trace().waitFor({ "page-loaded", kCatalogue.toStdString() }, 60000, m_mark).empty();
    }

    // Presses the app's 更新, else 安装, else 重新安装 (never 启动: the app is no program). An
    // install that a kill interrupted resumes by itself at the start (the card shows 暂停): then
    // nothing is pressed and that install is the one the next kill meets.
    bool press()
    {
        const QString script = QStringLiteral(
            "(function () { var all = Array.prototype.slice.call(document.querySelectorAll('#app-90 .actions button'));"
            " if (all.some(function (x) { return x.textContent === '暂停' || x.textContent === '继续'; }))"
            "   return 'resumed';"
            " var b = ['更新', '安装', '重新安装'].map(function (t) {"
            "   return all.filter(function (x) { return x.textContent === t; })[0]; })"
            "   .filter(function (x) { return x; })[0];"
            " if (!b) throw new Error('no button'); b.click(); return b.textContent; })()");
        return testsupport::waitUntil([&] { return m_session.runIn(kCatalogue, script); }, 15000);
    }

    bool installed()
    {
        return !m_session.staged().trace().waitFor({ "catalogue-call", "uploadSuccess('90')" }, 1, m_mark).empty();
    }

    // SIGKILL to the shell alone (the dev service runs from the same folder and stays up); its
    // browser processes follow it.
    void kill()
    {
        QProcess* shell = m_session.shell();
        if (!shell || shell->state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(shell->processId()), SIGKILL);
        shell->waitForFinished(10000);
    }

    // The checks right after a kill; an empty text when all held.
    QString checkAfterKill()
    {
        const QList<account::SavedAccount> accounts
            = account::SavedAccountStore::parse(bench::RobustnessRun::readFile(data(QStringLiteral("UserInfo.json"))));
        if (accounts.isEmpty() || accounts.first().account != QLatin1String("13800000001"))
            return QStringLiteral("UserInfo.json lost its account");
        if (!wholeIni(bench::RobustnessRun::readFile(data(QStringLiteral("UserInfo.ini")))))
            return QStringLiteral("UserInfo.ini is not whole");
        if (bench::RobustnessRun::recordedVersion(m_session.staged().dir(), kAppId) == QLatin1String("unreadable"))
            return QStringLiteral("the version record does not read");
        const bool switching = QFileInfo::exists(data(QStringLiteral("Applib/.90.switch")));
        if (!switching && versionIn(appFolder(), m_files) == QLatin1String("mixed"))
            return QStringLiteral("the app folder is half one version, half another");
        return {};
    }

    // The checks once a start has recovered: one version, and the record names it.
    QString checkAfterRecovery()
    {
        const QString folder = versionIn(appFolder(), m_files);
        const QString record = bench::RobustnessRun::recordedVersion(m_session.staged().dir(), kAppId);
        if (folder == QLatin1String("mixed"))
            return QStringLiteral("after recovery the app folder is mixed");
        if (folder != record)
            return QStringLiteral("after recovery the folder holds \"%1\" and the record says \"%2\"")
                .arg(folder, record);
        return {};
    }

private:
    QString m_filesDir;
    QString m_catalogue;
    int m_files;
    testsupport::ShellSession m_session;
    std::size_t m_mark = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int kills = bench::RobustnessRun::option(args, "--kills", 200, 1);
    const int files = bench::RobustnessRun::option(args, "--files", 300, 1);
    const int given = bench::RobustnessRun::option(args, "--seed", -1, 0);
    const unsigned seed = given >= 0 ? static_cast<unsigned>(given) : std::random_device {}();
    QTemporaryDir work;
    QDir(work.path()).mkpath(QStringLiteral("files/apps"));
    KillRun run(work.filePath(QStringLiteral("files")), work.filePath(QStringLiteral("catalogue.json")), files);
    if (!run.session().ok()) {
        std::fprintf(stderr, "no stage, display or dev service (run ctest -R stage_install first)\n");
        return 1;
    }
    std::mt19937 random(seed);
    // From before the press to a little after a whole install (download, unpack, switch); how
    // long that takes here is measured by the first round, which is not killed before its
    // install completed.
    std::uniform_int_distribution<int> delay(-300, 2500);
    qint64 installMs = -1;

    int killed = 0, beforePress = 0, completedBeforeKill = 0, recovered = 0;
    QString failure;
    QElapsedTimer total;
    total.start();
    for (int round = 0; round <= kills && failure.isEmpty(); ++round) {
        const bool last = round == kills;
        const QString version = round % 2 ? QStringLiteral("2.0") : QStringLiteral("1.0");
        if (!run.serve(version)) {
            failure = QStringLiteral("cannot prepare version ") + version;
            break;
        }
        QElapsedTimer started;
        started.start();
        if (!run.start()) {
            failure = QStringLiteral("round %1: the catalogue did not load").arg(round);
            break;
        }
        failure = run.checkAfterRecovery();
        if (!failure.isEmpty())
            break;
        ++recovered;
        // The first two rounds (an install, then an update) measure how long an install takes
        // here, press included, and are killed only once theirs completed.
        const bool calibrating = round < 2 && !last;
        const int wait = calibrating ? 0 : delay(random);
        if (wait < 0 && !last) {
            // Killed during the start's own saves and page loads, before any press.
            QThread::msleep(static_cast<unsigned long>(-wait));
            ++beforePress;
        } else {
            QElapsedTimer pressed;
            pressed.start();
            if (!run.press()) {
                failure = QStringLiteral("round %1: the app's button could not be pressed").arg(round);
                break;
            }
            if (calibrating) {
                if (!testsupport::waitUntil([&] { return run.installed(); }, 60000)) {
                    failure = QStringLiteral("round %1: the install did not complete").arg(round);
                    break;
                }
                installMs = std::max(installMs, pressed.elapsed());
                delay = std::uniform_int_distribution<int>(-300, static_cast<int>(installMs * 5 / 4) + 50);
            }
            if (last) {
                if (!testsupport::waitUntil([&] { return run.installed(); }, 60000))
                    failure = QStringLiteral("the last install did not complete");
                else if (versionIn(run.appFolder(), files) != version)
                    failure = QStringLiteral("the last install left \"%1\"").arg(versionIn(run.appFolder(), files));
                break;
            }
            QThread::msleep(static_cast<unsigned long>(wait));
        }
        if (run.installed())
            ++completedBeforeKill;
        run.kill();
        ++killed;
        failure = run.checkAfterKill();
        if (!failure.isEmpty())
            failure
                = QStringLiteral("after kill %1 (%2 ms into the round): ").arg(killed).arg(started.elapsed()) + failure;
    }
    run.kill();

    std::printf("seed                               %u\n", seed);
    std::printf("kills of the shell                 %d in %.0f s\n", killed, total.elapsed() / 1000.0);
    std::printf("  before the press                 %d\n", beforePress);
    std::printf("  during an install                %d\n", killed - beforePress - completedBeforeKill);
    std::printf("  after the install completed      %d (an install took %lld ms)\n", completedBeforeKill,
                static_cast<long long>(installMs));
    std::printf("recoveries checked                 %d\n", recovered);
    std::printf("app files                          %d\n", files);
    std::printf("%s\n", failure.isEmpty() ? "passed" : qPrintable(QStringLiteral("FAILED: ") + failure));
    if (!failure.isEmpty()) {
        // The dev service's own state, in case it is the service that stopped answering.
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"),
                    { QStringLiteral("-f"), run.session().staged().file(QStringLiteral("kavren-devservice")) });
        pgrep.waitForFinished(5000);
        const qint64 service
            = QString::fromUtf8(pgrep.readAllStandardOutput()).split(QLatin1Char('\n')).first().toLongLong();
        std::printf("dev service %lld: %d threads, %d descriptors\n", static_cast<long long>(service),
                    bench::ProcessFigures::threads(service), bench::ProcessFigures::descriptors(service));
        run.session().dumpTrace();
        const QStringList log = run.session().service().log().split(QLatin1Char('\n'));
        for (const QString& line : log.mid(std::max<qsizetype>(0, log.size() - 60)))
            std::printf("service: %s\n", qPrintable(line));
    }
    return failure.isEmpty() ? 0 : 1;
}
