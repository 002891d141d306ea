/*
 * Client for the dev service's page-control endpoints; each call runs one curl process and reads a
 * JSON answer. request is the only path to the service. A timeout, a non-JSON answer or a
 * non-object answer all come back as an empty object, which callers then read as ok false, no
 * entries or a zero id. The wait helpers poll log or runs every 50 ms until they find a match or
 * time out. run and waitForRun are linked through the id the service returns.
 */
#include "tests/support/PageControl.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QUrl>

namespace testsupport {

namespace {

// Example: the string "5" becomes ["5"], which is cut to "5" with its quotes kept. The number 1
// becomes [1], which is cut to 1.
QString compact(const QJsonValue& value)
{
    // QJsonDocument holds only arrays and objects: wrap the value and cut the brackets off.
    const QByteArray text = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString query(const QString& page)
{
    // The whole name is percent-encoded, including '?' and '='. "UserCenter?tab=orders" becomes
    // "UserCenter%3Ftab%3Dorders", so it stays one query value.
    return QString::fromUtf8(QUrl::toPercentEncoding(page));
}

// The service's rule: a name without a query stands for the page with any query.
bool isPage(const QString& open, const QString& name)
{
    // Example: the name "UserCenter" matches the open page "UserCenter?tab=orders", but the name
    // "UserCenter?tab=orders" matches only that exact text.
    return name.contains(QLatin1Char('?')) ? open == name : open.section(QLatin1Char('?'), 0, 0) == name;
}

} // namespace

// Example: call "uploadSuccess" with args ["5"] gives uploadSuccess("5"); with no args it gives
// "uploadSuccess()".
QString PageCall::text() const
{
    QStringList parts;
    for (const QJsonValue& arg : args)
        parts << compact(arg);
    return call + QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

PageControl::PageControl(QString baseUrl)
    : m_baseUrl(std::move(baseUrl))
{
    // Adds a trailing slash so that relative paths such as "control/pages/flags" join without a
    // gap.
    if (!m_baseUrl.endsWith(QLatin1Char('/')))
        m_baseUrl += QLatin1Char('/');
}

QJsonObject PageControl::request(const QString& method, const QString& path, const QJsonObject& body) const
{
    QStringList arguments { QStringLiteral("-s"), QStringLiteral("-X"), method };
    // Only a non-empty body adds the JSON header and data, so GET and DELETE requests go out
    // without a body.
    if (!body.isEmpty()) {
        arguments << QStringLiteral("-H") << QStringLiteral("Content-Type: application/json")
                  << QStringLiteral("--data-binary")
                  << QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
    }
    arguments << m_baseUrl + path;
    QProcess curl;
    curl.start(QStringLiteral("curl"), arguments);
    // curl gets 45 s, which leaves room for the service's own waits, such as a run's waitMs.
    if (!curl.waitForFinished(45000))
        return {};
    return QJsonDocument::fromJson(curl.readAllStandardOutput()).object();
}

bool PageControl::setFlags(const QString& page, const PageFlags& flags) const
{
    const QJsonObject answer = request(QStringLiteral("POST"), QStringLiteral("control/pages/flags"),
                                       QJsonObject { { QStringLiteral("page"), page },
                                                     { QStringLiteral("refuseLeave"), flags.refuseLeave },
                                                     { QStringLiteral("refuseClose"), flags.refuseClose },
                                                     { QStringLiteral("refuseDevTools"), flags.refuseDevTools } });
    return answer.value(QStringLiteral("ok")).toBool();
}

std::optional<PageFlags> PageControl::flags(const QString& page) const
{
    const QJsonObject answer = request(QStringLiteral("GET"), QStringLiteral("api/page-flags?page=") + query(page));
    // The answer must say ok; any flag field missing from it reads as false.
    if (!answer.value(QStringLiteral("ok")).toBool())
        return std::nullopt;
    PageFlags flags;
    flags.refuseLeave = answer.value(QStringLiteral("refuseLeave")).toBool();
    flags.refuseClose = answer.value(QStringLiteral("refuseClose")).toBool();
    flags.refuseDevTools = answer.value(QStringLiteral("refuseDevTools")).toBool();
    return flags;
}

bool PageControl::clearFlags() const
{
    return request(QStringLiteral("DELETE"), QStringLiteral("control/pages/flags"))
        .value(QStringLiteral("ok"))
        .toBool();
}

qint64 PageControl::run(const QString& page, const QString& script, int waitMs, int* delivered) const
{
    const QJsonObject answer = request(QStringLiteral("POST"), QStringLiteral("control/pages/run"),
                                       QJsonObject { { QStringLiteral("page"), page },
                                                     { QStringLiteral("script"), script },
                                                     { QStringLiteral("waitMs"), waitMs } });
    const int count = answer.value(QStringLiteral("delivered")).toInt();
    if (delivered)
        *delivered = count;
    // The id counts only when at least one instance got the script. For example,
    // {"delivered":0,"id":7} gives 0.
    return count > 0 ? answer.value(QStringLiteral("id")).toInteger() : 0;
}

QStringList PageControl::openPages() const
{
    QStringList pages;
    const QJsonObject answer = request(QStringLiteral("GET"), QStringLiteral("control/pages/open"));
    // Each open instance adds one name, so a page that is open twice appears twice.
    for (const QJsonValue& instance : answer.value(QStringLiteral("instances")).toArray())
        pages << instance.toObject().value(QStringLiteral("page")).toString();
    return pages;
}

QList<PageRun> PageControl::runs(qint64 since) const
{
    QList<PageRun> out;
    const QJsonObject answer
        = request(QStringLiteral("GET"), QStringLiteral("control/pages/runs?since=") + QString::number(since));
    for (const QJsonValue& value : answer.value(QStringLiteral("runs")).toArray()) {
        const QJsonObject entry = value.toObject();
        PageRun run;
        run.id = entry.value(QStringLiteral("id")).toInteger();
        run.page = entry.value(QStringLiteral("page")).toString();
        run.ok = entry.value(QStringLiteral("ok")).toBool();
        run.result = entry.value(QStringLiteral("result")).toString();
        run.error = entry.value(QStringLiteral("error")).toString();
        out << run;
    }
    return out;
}

std::optional<PageRun> PageControl::waitForRun(qint64 id, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        // Asks from id - 1 and still compares ids, so only the exact run ends the wait. Example:
        // id 7 asks with since=6.
        for (const PageRun& run : runs(id - 1)) {
            if (run.id == id)
                return run;
        }
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return std::nullopt;
}

QList<PageCall> PageControl::log(qint64 since) const
{
    QList<PageCall> out;
    const QJsonObject answer
        = request(QStringLiteral("GET"), QStringLiteral("control/pages/log?since=") + QString::number(since));
    for (const QJsonValue& value : answer.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject entry = value.toObject();
        PageCall call;
        call.seq = entry.value(QStringLiteral("seq")).toInteger();
        call.page = entry.value(QStringLiteral("page")).toString();
        call.call = entry.value(QStringLiteral("call")).toString();
        call.args = entry.value(QStringLiteral("args")).toArray();
        // A missing "answer" stays Undefined, the same as the field's default.
        call.answer = entry.value(QStringLiteral("answer"));
        out << call;
    }
    return out;
}

std::optional<PageCall> PageControl::waitForCall(const QString& call, const QString& page, int timeoutMs,
                                                 qint64 since) const
{
    QElapsedTimer timer;
    timer.start();
    do {
        for (const PageCall& entry : log(since)) {
            // An empty page matches calls from any page. The first match in arrival order wins, so
            // passing an older sequence number as since skips calls made before the test's action.
            if (entry.call == call && (page.isEmpty() || isPage(entry.page, page)))
                return entry;
        }
        QThread::msleep(50);
    } while (timer.elapsed() < timeoutMs);
    return std::nullopt;
}

bool PageControl::clearLog() const
{
    return request(QStringLiteral("DELETE"), QStringLiteral("control/pages/log")).value(QStringLiteral("ok")).toBool();
}

} // namespace testsupport
