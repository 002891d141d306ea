#pragma once

// What the fuzz programs share: the check that stops a run on a broken rule, and a private
// temporary folder per process.

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace fuzz {

// A rule the reader must keep for every input. A broken rule ends the process like a crash,
// so libFuzzer keeps the input that broke it.
[[noreturn]] inline void fail(const char* file, int line, const char* rule, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: broken rule: %s%s%s\n", file, line, rule, detail.empty() ? "" : ": ", detail.c_str());
    std::abort();
}

#define FUZZ_CHECK(rule, detail)                                                                                       \
    do {                                                                                                               \
        if (!(rule))                                                                                                   \
            ::fuzz::fail(__FILE__, __LINE__, #rule, (detail));                                                         \
    } while (false)

inline std::string text(const QString& s)
{
    return s.toStdString();
}

// A folder of this process, made on first use and removed when the process ends normally (a
// crash leaves it, with the state that went wrong). It lies in /dev/shm where that memory file
// system is there: the readers flush every file they replace to the disk, which elsewhere takes
// most of a run's time. Else in $TMPDIR, else in /tmp.
inline const QString& processTempDir()
{
    // Never destroyed: the clean-up at exit still reads it.
    static const QString* const path = [] {
        QByteArray pattern = "/dev/shm";
        if (::access(pattern.constData(), W_OK | X_OK) != 0) {
            pattern = qgetenv("TMPDIR");
            if (pattern.isEmpty())
                pattern = "/tmp";
        }
        pattern += "/kavren-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail(__FILE__, __LINE__, "mkdtemp", pattern.toStdString());
        const QString* made = new QString(QString::fromLocal8Bit(pattern));
        std::atexit([] { QDir(processTempDir()).removeRecursively(); });
        return made;
    }();
    return *path;
}

} // namespace fuzz
