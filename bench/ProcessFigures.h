#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

namespace bench {

// What the kernel says about a running process (/proc): the figures the robustness and soak
// runs watch for growth. Zero when the process is gone.
struct ProcessFigures
{
    // Its threads.
    static int threads(qint64 pid)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Threads:"))
                return line.mid(8).trimmed().toInt();
        }
        return 0;
    }

    // Its open file descriptors.
    static int descriptors(qint64 pid)
    {
        return static_cast<int>(
            QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
    }

    // The process and all its descendants.
    static QList<qint64> tree(qint64 root)
    {
        QList<qint64> out { root };
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (int i = 0; i < out.size(); ++i) {
            for (const QString& entry : entries) {
                bool isPid = false;
                const qint64 pid = entry.toLongLong(&isPid);
                if (!isPid || out.contains(pid))
                    continue;
                QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray text = stat.readAll();
                const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
                if (fields.size() > 1 && fields.at(1).toLongLong() == out.at(i))
                    out.append(pid);
            }
        }
        return out;
    }

    // Proportional set size in MiB of one process.
    static double pssMiB(qint64 pid)
    {
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                return line.mid(4).trimmed().split(' ').first().toDouble() / 1024.0;
        }
        return 0;
    }

    // Proportional set size in MiB of the process and all its descendants.
    static double pssTreeMiB(qint64 root)
    {
        double mib = 0;
        for (qint64 pid : tree(root))
            mib += pssMiB(pid);
        return mib;
    }

    // CPU time (user + system) in seconds used so far by the process and, unless `alone`, its
    // descendants.
    static double cpuSeconds(qint64 root, bool alone = false)
    {
        static const double ticks = 100.0; // USER_HZ on Linux
        double total = 0;
        for (qint64 pid : alone ? QList<qint64> { root } : tree(root)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
            // Fields after the name: state(0) ppid(1) … utime(11) stime(12).
            if (fields.size() > 12)
                total += (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
        }
        return total;
    }
};

} // namespace bench
