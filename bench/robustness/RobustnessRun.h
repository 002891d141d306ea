#pragma once

#include "platform/JsonReader.h"
#include "tests/support/ShellSession.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace bench {

// What every robustness run begins with: its numeric options and a shell logged in
// automatically against the dev service on a private display.
struct RobustnessRun
{
    // The value after `name` in the arguments, at least `least`; `fallback` without one.
    static int option(const QStringList& args, const char* name, int fallback, int least)
    {
        for (int i = 1; i + 1 < args.size(); ++i) {
            if (args.at(i) == QLatin1String(name))
                return std::max(least, args.at(i + 1).toInt());
        }
        return fallback;
    }

    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
    }

    // What the data folder's version record says of an app: its version, "" without an entry,
    // "unreadable" when the record does not read as one.
    static QString recordedVersion(const QString& dataDir, const QString& id)
    {
        const QString path = dataDir + QStringLiteral("/DownLoadAppInfo.json");
        if (!QFileInfo::exists(path))
            return {};
        Json::Value root;
        if (!platform::JsonReader::parse(readFile(path), &root) || !root.isObject())
            return QStringLiteral("unreadable");
        const Json::Value& list = root["SoftVersionList"];
        if (list.isNull())
            return {};
        if (!list.isArray())
            return QStringLiteral("unreadable");
        for (const Json::Value& entry : list) {
            if (entry.isObject() && entry["Id"].isString() && QString::fromStdString(entry["Id"].asString()) == id)
                return entry["Version"].isString() ? QString::fromStdString(entry["Version"].asString())
                                                   : QStringLiteral("unreadable");
        }
        return {};
    }

    // Starts the session's shell logged in; false (said on stderr) when it cannot.
    static bool startLoggedIn(testsupport::ShellSession& session)
    {
        if (!session.ok()) {
            std::fprintf(stderr, "no stage, display or dev service (run ctest -R stage_install first)\n");
            return false;
        }
        std::string why;
        if (!session.startLoggedIn(1, true, &why)) {
            std::fprintf(stderr, "the shell did not log in: %s\n", why.c_str());
            return false;
        }
        return true;
    }
};

} // namespace bench
