// A disk that fills up under the shell. The shell runs as a system install (its program folder
// read-only) whose data folder is on a small file system of its own: a 64 MiB tmpfs mounted in a
// private mount namespace, so nothing of the machine is touched. A file of the run's fills that
// file system while the shell
//  1. downloads an app whose archive does not fit: the download stops with the out-of-space
//     message; no app folder and no record come of it (the part that came stays for a resume);
//  2. unpacks an app whose archive fits but whose files do not: the install fails with the
//     out-of-space message and leaves no app folder, no staging folder and no record;
//  3. saves its settings with no byte free: the user is told, and "UserInfo.ini" and
//     "UserInfo.json" hold exactly what they held before.
// Then the file goes and the same three succeed in the same run of the shell.
//   kavren_robust_diskfull   (needs the stage, under xvfb-run; as root, or as a user through
//                             unshare --map-root-user --mount kavren_robust_diskfull)
// Prints each step; exits 1 when a check failed, 2 when it cannot make its file system.
#include "account/SavedAccountStore.h"
#include "bench/robustness/RobustnessRun.h"
#include "tests/support/ShellSession.h"
#include "tests/support/WaitUntil.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

const QString kCatalogue = QStringLiteral("RIRororiva/Index");
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDiskSize = 64 * kMiB;
const QString kDownloadFull = QStringLiteral("磁盘空间不足，下载已停止，请清理磁盘后重新安装");
const QString kUnpackFull = QStringLiteral("磁盘空间不足，安装失败");
const QString kSettingsFull = QStringLiteral("设置保存失败，请检查磁盘空间后重试");

// The apps of the run: one whose archive is larger than the room left for it, one whose archive
// is small but unpacks to far more than the room left.
struct App
{
    const char* id;
    const char* name;
    const char* archive;
};
const App kLargeArchive { "91", "大文件工具", "large.zip" };
const App kLargeContent { "92", "解压工具", "deep.zip" };

// A mount namespace of the process's own whose mounts go nowhere else. Only a process with one
// thread may leave its namespace, so this comes before anything starts a thread.
bool privateMounts(QString* why)
{
    if (::unshare(CLONE_NEWNS) != 0) {
        *why = QStringLiteral("cannot make a private mount namespace (%1): run as root, or through "
                              "unshare --map-root-user --mount")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *why = QStringLiteral("cannot make the mounts private: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

bool mountSmallDisk(const QString& folder, QString* why)
{
    const QByteArray options = "size=" + QByteArray::number(kDiskSize) + ",mode=0755";
    if (::mount("kavren-full", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0)
        return true;
    *why = QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool makeReadOnly(const QString& folder, QString* why)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0)
        return true;
    *why = QStringLiteral("cannot make the program folder read-only: ") + QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Detaches a mount of the run's when it goes, so that the temporary folder under it can be
// removed (the namespace's mounts would go with the process, but after the folders' removal).
class Unmount
{
public:
    explicit Unmount(const QString& folder)
        : m_path(QFile::encodeName(folder))
    {
    }
    ~Unmount() { ::umount2(m_path.constData(), MNT_DETACH); }
    Unmount(const Unmount&) = delete;
    Unmount& operator=(const Unmount&) = delete;

private:
    QByteArray m_path;
};

qint64 freeBytes(const QString& folder)
{
    struct statvfs fs
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

// A zip archive of one file of `size` bytes, random (it does not shrink) or zeros (it does).
bool makeArchive(const QString& archive, qint64 size, bool random)
{
    QTemporaryDir tree;
    QFile file(tree.filePath(QStringLiteral("payload.bin")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk(static_cast<int>(kMiB), '\0');
    for (qint64 left = size; left > 0; left -= chunk.size()) {
        if (random)
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        if (file.write(chunk.constData(), std::min<qint64>(left, chunk.size())) < 0)
            return false;
    }
    file.close();
    return QProcess::execute(QStringLiteral("bsdtar"),
                             { QStringLiteral("-a"), QStringLiteral("-cf"), archive, QStringLiteral("-C"), tree.path(),
                               QStringLiteral(".") })
        == 0;
}

QByteArray catalogueEntry(const App& app)
{
    return QStringLiteral("{\"Id\":\"%1\",\"Name\":\"%2\",\"ExeFileName\":\"payload.bin\","
                          "\"DownloadUrl\":\"/files/apps/%3\",\"VersionString\":\"1.0\",\"Description\":\"disk "
                          "full\",\"Size\":\"1 MB\",\"Category\":\"数据分析\",\"Cost\":0}")
        .arg(QLatin1String(app.id), QString::fromUtf8(app.name), QLatin1String(app.archive))
        .toUtf8();
}

// The file that fills the small disk.
class Filler
{
public:
    explicit Filler(QString path)
        : m_path(std::move(path))
    {
    }

    // Grows the file until `leave` bytes stay free (0: until the file system takes no more).
    void fillLeaving(qint64 leave)
    {
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        const QByteArray chunk(static_cast<int>(kMiB), 'x');
        for (;;) {
            file.flush();
            const qint64 room = freeBytes(QFileInfo(m_path).path()) - leave;
            if (room <= 0)
                return;
            if (file.write(chunk.constData(), std::min<qint64>(room, chunk.size())) <= 0 || !file.flush())
                return;
        }
    }
    void remove() { QFile::remove(m_path); }

private:
    QString m_path;
};

class DiskFullRun
{
public:
    DiskFullRun(testsupport::ShellSession& session, QString dataDir)
        : m_session(session)
        , m_dataDir(std::move(dataDir))
    {
    }

    QString data(const QString& name) const { return m_dataDir + QLatin1Char('/') + name; }

    // Presses the card's 安装. A failed install's card may still show its progress with 暂停 and
    // 取消 (the failure message names no app), as a seller would see it: then 取消 first.
    bool press(const App& app)
    {
        const QString script
            = QStringLiteral("(function () { var all = Array.prototype.slice.call("
                             "document.querySelectorAll('#app-%1 .actions button'));"
                             " function find(t) { return all.filter(function (x) { return x.textContent === t; "
                             "})[0]; }"
                             " var b = find('安装'); if (b) { b.click(); return; }"
                             " var c = find('取消'); if (c) c.click(); throw new Error('no 安装 yet'); })()")
                  .arg(QLatin1String(app.id));
        return testsupport::waitUntil([&] { return m_session.runIn(kCatalogue, script); }, 15000);
    }

    // The text of the next errorMsg the catalogue page got after `since`; empty when none came.
    QString nextError(qint64 since, int timeoutMs = 60000)
    {
        const std::optional<testsupport::PageCall> call
            = m_session.pages().waitForCall(QStringLiteral("errorMsg"), kCatalogue, timeoutMs, since);
        if (!call || call->args.isEmpty())
            return {};
        return QString::fromUtf8(QByteArray::fromBase64(call->args.at(0).toString().toLatin1()));
    }

    bool installed(const App& app, qint64 since, int timeoutMs = 60000)
    {
        const std::optional<testsupport::PageCall> call
            = m_session.pages().waitForCall(QStringLiteral("uploadSuccess"), kCatalogue, timeoutMs, since);
        return call && !call->args.isEmpty() && call->args.at(0).toString() == QLatin1String(app.id);
    }

    qint64 lastSeq()
    {
        const QList<testsupport::PageCall> log = m_session.pages().log();
        return log.isEmpty() ? 0 : log.last().seq;
    }

    QString recorded(const App& app) const
    {
        return bench::RobustnessRun::recordedVersion(m_dataDir, QLatin1String(app.id));
    }

    // Whatever an install of the app left in the app library: its folder, staging and switch
    // folders, and its record.
    QStringList leftovers(const App& app) const
    {
        QStringList out;
        QDirIterator it(data(QStringLiteral("Applib")), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            if (name == QLatin1String(app.id) || name.startsWith(QStringLiteral(".%1.").arg(QLatin1String(app.id))))
                out << name;
        }
        if (!recorded(app).isEmpty())
            out << QStringLiteral("record ") + recorded(app);
        return out;
    }

    // Saves the four switches through the bridge, as the settings page does.
    bool saveSettings(const QString& tipCheck)
    {
        return m_session.runIn(kCatalogue,
                               QStringLiteral("CB_CustomFunction('0', '0', '1', '%1', 0, 5)").arg(tipCheck));
    }

private:
    testsupport::ShellSession& m_session;
    QString m_dataDir;
};

} // namespace

int main(int argc, char** argv)
{
    QString why;
    if (!privateMounts(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    QCoreApplication app(argc, argv);
    QTemporaryDir work;
    const QString disk = work.filePath(QStringLiteral("disk"));
    const QString files = work.filePath(QStringLiteral("files"));
    const QString catalogue = work.filePath(QStringLiteral("catalogue.json"));
    QDir().mkpath(disk);
    QDir().mkpath(files + QStringLiteral("/apps"));
    if (!mountSmallDisk(disk, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    const Unmount diskGoes(disk);
    // The shell's data folder as a system install has it: $XDG_DATA_HOME/kavren.
    qputenv("XDG_DATA_HOME", QFile::encodeName(disk));
    const QString dataDir = disk + QStringLiteral("/kavren");
    QDir().mkpath(dataDir);
    if (!makeArchive(files + QStringLiteral("/apps/") + QLatin1String(kLargeArchive.archive), 8 * kMiB, true)
        || !makeArchive(files + QStringLiteral("/apps/") + QLatin1String(kLargeContent.archive), 24 * kMiB, false)
        || !bench::RobustnessRun::writeFile(
            catalogue, "{\"apps\":[" + catalogueEntry(kLargeArchive) + "," + catalogueEntry(kLargeContent) + "]}")) {
        std::fprintf(stderr, "cannot make the apps' archives (bsdtar)\n");
        return 2;
    }

    testsupport::ShellSession session({ QStringLiteral("--files"), files, QStringLiteral("--catalogue"), catalogue });
    if (session.ok() && !makeReadOnly(session.staged().dir(), &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 2;
    }
    const Unmount programFolderGoes(session.staged().dir());
    session.setDataDir(dataDir);
    if (!bench::RobustnessRun::startLoggedIn(session))
        return 1;
    if (!QFileInfo::exists(dataDir + QStringLiteral("/cache"))) {
        std::fprintf(stderr, "the shell does not keep its files on the small disk\n");
        return 1;
    }
    DiskFullRun run(session, dataDir);
    Filler filler(disk + QStringLiteral("/filler"));
    QStringList failures;
    const auto check = [&](bool ok, const QString& what) {
        std::printf("  %-4s %s\n", ok ? "ok" : "FAIL", qPrintable(what));
        if (!ok)
            failures << what;
    };
    std::printf("small disk: %lld MiB, %lld MiB free after the login\n", kDiskSize / kMiB, freeBytes(disk) / kMiB);

    // 1. A download that does not fit: 1 MiB free for an 8 MiB archive.
    filler.fillLeaving(kMiB);
    std::printf("download with %lld KiB free:\n", freeBytes(disk) / 1024);
    qint64 since = run.lastSeq();
    check(run.press(kLargeArchive), QStringLiteral("the install button was pressed"));
    const QString downloadError = run.nextError(since);
    check(downloadError == kDownloadFull, QStringLiteral("the page says \"%1\"").arg(downloadError));
    check(run.leftovers(kLargeArchive).isEmpty(),
          QStringLiteral("no app folder or record (%1)").arg(run.leftovers(kLargeArchive).join(QLatin1Char(' '))));
    const QString part
        = run.data(QStringLiteral("Applib/") + QString::fromUtf8(kLargeArchive.name) + QStringLiteral(".rar"));
    std::printf("  the part kept for a resume: %lld bytes\n", QFileInfo(part).size());

    // 2. An unpack that does not fit: room for the archive, not for its 24 MiB of content.
    filler.remove();
    filler.fillLeaving(8 * kMiB);
    std::printf("unpack with %lld KiB free:\n", freeBytes(disk) / 1024);
    since = run.lastSeq();
    check(run.press(kLargeContent), QStringLiteral("the install button was pressed"));
    const QString unpackError = run.nextError(since);
    check(unpackError == kUnpackFull, QStringLiteral("the page says \"%1\"").arg(unpackError));
    check(run.leftovers(kLargeContent).isEmpty(),
          QStringLiteral("no app folder, staging folder or record (%1)")
              .arg(run.leftovers(kLargeContent).join(QLatin1Char(' '))));

    // 3. A settings save with no byte free.
    const QByteArray iniBefore = bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.ini")));
    const QByteArray accountsBefore = bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.json")));
    filler.fillLeaving(0);
    std::printf("settings save with %lld KiB free:\n", freeBytes(disk) / 1024);
    std::size_t mark = session.mark();
    check(run.saveSettings(QStringLiteral("1")), QStringLiteral("the page saved the settings"));
    std::optional<testsupport::PromptServer::Prompt> notice = session.staged().prompts().next(20000);
    check(notice && notice->has(kSettingsFull.toStdString()),
          QStringLiteral("the user is told \"%1\"").arg(notice ? QString::fromStdString(notice->json) : QString()));
    if (notice)
        session.staged().prompts().answer(*notice, "ok");
    check(!session.staged().trace().waitFor({ "settings-save-failed" }, 1000, mark).empty(),
          QStringLiteral("the save is traced as failed"));
    check(bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.ini"))) == iniBefore,
          QStringLiteral("UserInfo.ini as before"));
    check(bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.json"))) == accountsBefore,
          QStringLiteral("UserInfo.json as before"));

    // Space again: the same three succeed.
    filler.remove();
    std::printf("after the space was freed (%lld MiB free):\n", freeBytes(disk) / kMiB);
    for (const App& tool : { kLargeArchive, kLargeContent }) {
        const QString id = QLatin1String(tool.id);
        since = run.lastSeq();
        check(run.press(tool), QStringLiteral("app %1: the install button was pressed").arg(id));
        check(run.installed(tool, since), QStringLiteral("app %1 installed").arg(id));
        check(run.recorded(tool) == QLatin1String("1.0"), QStringLiteral("app %1 recorded").arg(id));
    }
    check(QFileInfo(run.data(QStringLiteral("Applib/92/payload.bin"))).size() == 24 * kMiB,
          QStringLiteral("app 92's file is whole"));
    mark = session.mark();
    check(run.saveSettings(QStringLiteral("1")), QStringLiteral("the page saved the settings"));
    check(!session.staged().trace().waitFor({ "settings-saved" }, 10000, mark).empty(),
          QStringLiteral("the settings are saved"));
    check(bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.ini"))).contains("TipCheck=1"),
          QStringLiteral("UserInfo.ini holds the new switch"));
    check(!account::SavedAccountStore::parse(bench::RobustnessRun::readFile(run.data(QStringLiteral("UserInfo.json"))))
               .isEmpty(),
          QStringLiteral("UserInfo.json holds the account"));

    std::printf("%s\n",
                failures.isEmpty() ? "passed"
                                   : qPrintable(QStringLiteral("FAILED: ") + failures.join(QStringLiteral("; "))));
    if (!failures.isEmpty())
        session.dumpTrace();
    return failures.isEmpty() ? 0 : 1;
}
