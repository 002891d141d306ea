#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

// Pages are named by path and query without the leading slash: "Course/Index",
// "UserCenter?tab=orders". A name without a query stands for the page with any query.

// What a page refuses when the client asks: leaving it (pmw.ToolbarTop_SelectIndexChanging),
// closing it (pmw.FrmValidate_Closing, pmw.WebPage_Closing), its developer tools
// (pmw.DevTool_BeforeShow).
struct PageFlags
{
    bool refuseLeave = false;
    bool refuseClose = false;
    bool refuseDevTools = false;
};

// One page function the client called, as the page reported it.
struct PageCall
{
    qint64 seq = 0;
    QString page;
    QString call; // "showmain", "uploadsoft", "pmw.WebPage_Closed", ...
    QJsonArray args;
    QJsonValue answer = QJsonValue::Undefined; // what a question hook answered
    // "call(args)" with the arguments as compact JSON: pmw.ToolbarTop_SelectIndexChanging(1,2),
    // uploadSuccess("5").
    QString text() const;
};

// The outcome of a script that a page ran.
struct PageRun
{
    qint64 id = 0;
    QString page;
    bool ok = false;
    QString result; // the script's value as text
    QString error;
};

// The dev service's page control: refusal flags, scripts for open pages and the log of page
// calls. Talks to the service with curl, like DevServiceProcess.
class PageControl
{
public:
    // baseUrl: "http://127.0.0.1:<port>/".
    explicit PageControl(QString baseUrl);

    bool setFlags(const QString& page, const PageFlags& flags) const;
    std::optional<PageFlags> flags(const QString& page) const;
    // Every page back to refusing nothing.
    bool clearFlags() const;

    // Runs the script in every open instance of the page, waiting up to waitMs for one to open;
    // answers the script's id (0 when no page got it) and how many got it.
    qint64 run(const QString& page, const QString& script, int waitMs = 10000, int* delivered = nullptr) const;
    // The pages that are open now (one name per instance).
    QStringList openPages() const;
    QList<PageRun> runs(qint64 since = 0) const;
    // Waits for the result of a script run; empty after timeoutMs.
    std::optional<PageRun> waitForRun(qint64 id, int timeoutMs) const;

    // The calls after the sequence number since, in arrival order.
    QList<PageCall> log(qint64 since = 0) const;
    // Waits for the first call of that name after since, on that page when page is not empty.
    std::optional<PageCall> waitForCall(const QString& call, const QString& page, int timeoutMs,
                                        qint64 since = 0) const;
    bool clearLog() const;

private:
    // The JSON answer of the service; an empty object when it did not answer.
    QJsonObject request(const QString& method, const QString& path, const QJsonObject& body = {}) const;

    QString m_baseUrl;
};

} // namespace testsupport
