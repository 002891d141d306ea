/*
 * Gives one test its own copy of the staged program folder inside a temporary root, next to
 * private tmp, home, runtime and bin folders, a prompt socket and a trace file. The constructor
 * fills one process environment that points the programs at all of these, and start() launches
 * every program with it from the copied folder. An xdg-open script placed first on PATH appends
 * each request to opened.log, which opened() reads back. killAll(), also run by the destructor,
 * ends both the processes started here and any other process whose executable lies in the copied
 * folder.
 */
#include "tests/support/StagedPrograms.h"

#include "tests/support/CopyTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>

namespace testsupport {

StagedPrograms::StagedPrograms()
{
    // Without a temporary root nothing else is set up and m_ok stays false.
    if (!m_root.isValid())
        return;
    // m_ok records only whether the copy succeeded; none of the later steps changes it.
    m_ok = copyTree(QStringLiteral(KAVREN_STAGE_DIR), dir());
    QDir(m_root.path()).mkpath(QStringLiteral("tmp"));
    QDir(m_root.path()).mkpath(QStringLiteral("home"));
    // The socket and the trace file sit in the root beside "app", not inside the copied program
    // folder.
    m_prompts = std::make_unique<PromptServer>(m_root.filePath(QStringLiteral("prompts.sock")).toStdString());
    m_trace = std::make_unique<TraceFile>(m_root.filePath(QStringLiteral("trace.log")).toStdString());

    // Starts from the test runner's own environment and overrides only what must point into the
    // root.
    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("TMPDIR"), m_root.filePath(QStringLiteral("tmp")));
    m_env.insert(QStringLiteral("HOME"), m_root.filePath(QStringLiteral("home")));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_root.filePath(QStringLiteral("home/.config")));
    QDir(m_root.path()).mkpath(QStringLiteral("runtime"));
    // Owner-only access, because the XDG base directory rules require the runtime folder to be
    // private to its user.
    QFile::setPermissions(m_root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_root.filePath(QStringLiteral("runtime")));
    m_env.insert(QStringLiteral("KAVREN_TRACE_FILE"), QString::fromStdString(m_trace->path()));
    m_env.insert(QStringLiteral("KAVREN_PROMPT_SOCKET"), QString::fromStdString(m_prompts->path()));
    // The desktop's opener is a stand-in that only notes what it was asked to open, one line
    // each, so no browser or file manager starts during the tests.
    QDir(m_root.path()).mkpath(QStringLiteral("bin"));
    const QString opener = m_root.filePath(QStringLiteral("bin/xdg-open"));
    QFile script(opener);
    if (script.open(QIODevice::WriteOnly)) {
        script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + m_root.filePath(QStringLiteral("opened.log")).toUtf8()
                     + "\"\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The bin folder goes in front so that this xdg-open is found before the system's.
    m_env.insert(QStringLiteral("PATH"),
                 m_root.filePath(QStringLiteral("bin")) + QLatin1Char(':') + m_env.value(QStringLiteral("PATH")));
    // No session bus: the file manager's interface is not there, as on a bare desktop.
    m_env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    // Qt programs start without any display; a test that needs X has to change environment()
    // before it calls start().
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
}

QStringList StagedPrograms::opened() const
{
    QFile log(m_root.filePath(QStringLiteral("opened.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // A missing log gives an empty list, and empty lines are dropped, so each entry is one request
    // in the order it was made.
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

StagedPrograms::~StagedPrograms()
{
    killAll();
}

QString StagedPrograms::dir() const
{
    return m_root.filePath(QStringLiteral("app"));
}

QString StagedPrograms::file(const QString& name) const
{
    return dir() + QLatin1Char('/') + name;
}

// Every program runs with the shared environment, starts in the copied folder and writes its
// output to the test's own output. The QProcess is owned by m_processes, so the returned pointer
// stays valid for as long as this object lives.
QProcess* StagedPrograms::start(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_env);
    process->setWorkingDirectory(dir());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(file(program), arguments);
    process->waitForStarted(10000);
    m_processes.push_back(std::move(process));
    return m_processes.back().get();
}

void StagedPrograms::killAll()
{
    // Uses the canonical path because /proc/<pid>/exe resolves links. The trailing slash keeps a
    // sibling folder such as "app2" from matching.
    const QString prefix = QFileInfo(dir()).canonicalFilePath() + QLatin1Char('/');
    // The scan runs three times, so that a process started by one killed in an earlier pass is
    // found as well.
    for (int pass = 0; pass < 3; ++pass) {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            bool isPid = false;
            const qint64 pid = entry.toLongLong(&isPid);
            if (!isPid)
                continue;
            // The link cannot be read for processes of other users; the target is then empty and
            // never matches.
            const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
            if (!prefix.isEmpty() && exe.startsWith(prefix))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    // Then each QProcess of ours that still runs is killed and waited for, up to 5 s each.
    for (auto& p : m_processes) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

} // namespace testsupport
