/*
 * Builds the script texts the shell runs in a page. Notification calls pass each argument through
 * platform::ScriptLiteral. Texts that may hold any characters go as Base64 of UTF-8. The closing
 * and page-change questions share one template that asks a hook on the page's pmw object and
 * answers true when the hook is missing.
 */
#include "browser/PageCalls.h"

#include "platform/ScriptLiteral.h"

namespace browser {

namespace {

QString quoted(const QString& text)
{
    return platform::ScriptLiteral::quoted(text);
}

// The script declares evalFunc and calls it at once. evalFunc calls pmw.<hook> with the arguments
// pasted in raw, so only numbers are passed here, and it returns true when pmw or the hook is
// absent. The tabs and spaces are part of the script text.
QString closingTemplate(const QString& hook, const QString& arguments)
{
    return QLatin1String(" function evalFunc(a,b){ \t\t\t\tif (typeof(pmw) != 'undefined' && typeof(pmw.") + hook
        + QLatin1String(") == 'function') { \t\t\t\t\treturn pmw.") + hook + QLatin1Char('(') + arguments
        + QLatin1String(");\t\t\t\t}                                               \t\t\t\telse {                     "
                        "                     \t\t\t\t\treturn true;                                \t\t\t\t}        "
                        "                                       \t\t\t}   evalFunc();");
}

} // namespace

// Example: "ab" has the UTF-8 bytes 0x61 0x62 and gives "YWI=".
QString PageCalls::base64Utf8(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString PageCalls::call(const QString& function)
{
    return function + QLatin1String("()");
}

QString PageCalls::call(const QString& function, const QString& a)
{
    return function + QLatin1Char('(') + quoted(a) + QLatin1Char(')');
}

// The integer is quoted like a text, so call("cancelLoad", "x", 3) yields cancelLoad('x','3').
QString PageCalls::call(const QString& function, const QString& a, int d)
{
    return function + QLatin1Char('(') + quoted(a) + QLatin1Char(',') + quoted(QString::number(d)) + QLatin1Char(')');
}

QString PageCalls::call(const QString& function, const QString& a, const QString& b)
{
    return function + QLatin1Char('(') + quoted(a) + QLatin1Char(',') + quoted(b) + QLatin1Char(')');
}

QString PageCalls::call(const QString& function, const QString& a, const QString& b, const QString& c)
{
    return function + QLatin1Char('(') + quoted(a) + QLatin1Char(',') + quoted(b) + QLatin1Char(',') + quoted(c)
        + QLatin1Char(')');
}

QString PageCalls::call(const QString& function, const QString& a, const QString& b, const QString& c, const QString& d)
{
    return function + QLatin1Char('(') + quoted(a) + QLatin1Char(',') + quoted(b) + QLatin1Char(',') + quoted(c)
        + QLatin1Char(',') + quoted(d) + QLatin1Char(')');
}

// For close code 2 the hook call reads pmw.FrmValidate_Closing(2).
QString PageCalls::webDialogClosingQuestion(int closeCode)
{
    return closingTemplate(QStringLiteral("FrmValidate_Closing"), QString::number(closeCode));
}

// Both numbers become the hook's two arguments: pages 1 and 4 give
// ToolbarTop_SelectIndexChanging(1,4).
QString PageCalls::pageChangeQuestion(int currentPage, int requestedPage)
{
    return closingTemplate(QStringLiteral("ToolbarTop_SelectIndexChanging"),
                           QString::number(currentPage) + QLatin1Char(',') + QString::number(requestedPage));
}

// Works like closingTemplate, with line breaks in the text and the function named evalFunc_PayWeb.
// A missing pmw or WebPage_Closing answers true.
QString PageCalls::overlayClosingQuestion(int closeCode)
{
    return QLatin1String(" function evalFunc_PayWeb(){ \n\t\t\t\tif (typeof(pmw) != 'undefined' && "
                         "typeof(pmw.WebPage_Closing) == 'function') { \n\t\t\t\t\treturn pmw.WebPage_Closing(")
        + QString::number(closeCode)
        + QLatin1String(");\n\t\t\t\t}                                               \n\t\t\t\telse {              "
                        "                            \n\t\t\t\t\treturn true;                                \n\t\t\t"
                        "\t}                                              \n \t\t\t}   evalFunc_PayWeb();");
}

// Both arguments are pasted unquoted as script expressions. The script is a self-calling function
// that answers whether the object is defined and the function is a function.
QString PageCalls::existsTest(const QString& object, const QString& function)
{
    return QLatin1String("(function(){ return (typeof(") + object + QLatin1String(")!= 'undefined' && typeof(")
        + function + QLatin1String(") == 'function')})()");
}

// Calls the function with no arguments and answers its result when both checks pass, and false
// otherwise.
QString PageCalls::callIfExists(const QString& object, const QString& function)
{
    return QLatin1String("(function() {  if((typeof(") + object + QLatin1String(") != 'undefined' && typeof(")
        + function + QLatin1String(") == 'function')) return ") + function
        + QLatin1String("(); else return false;})()");
}

// The page receives the message as Base64 of its UTF-8.
QString PageCalls::errorTip(const QString& message)
{
    return call(QStringLiteral("errorTip"), base64Utf8(message));
}

QString PageCalls::loginError()
{
    return call(QStringLiteral("loginError"));
}

QString PageCalls::bind(const QString& savedAccountsJson)
{
    return call(QStringLiteral("bind"), base64Utf8(savedAccountsJson));
}

QString PageCalls::bindSet(const QString& a, const QString& b, const QString& c, const QString& d)
{
    return call(QStringLiteral("bindSet"), a, b, c, d);
}

QString PageCalls::getInfo(const QString& supportNumber, const QString& version)
{
    return call(QStringLiteral("getInfo"), supportNumber, version);
}

QString PageCalls::uploadSoft(const QString& appId, const QString& percentage, const QString& progress)
{
    return call(QStringLiteral("uploadsoft"), appId, percentage, progress);
}

QString PageCalls::uploadSuccess(const QString& appId)
{
    return call(QStringLiteral("uploadSuccess"), appId);
}

QString PageCalls::cancelLoad(const QString& appId, int loadType)
{
    return call(QStringLiteral("cancelLoad"), appId, loadType);
}

QString PageCalls::errorMsg(const QString& message)
{
    // The second argument is always the text 1.
    return call(QStringLiteral("errorMsg"), base64Utf8(message), QStringLiteral("1"));
}

QString PageCalls::webDialogClosed(int closeCode)
{
    // Called directly, without the existence check that the questions use.
    return QLatin1String("pmw.FrmValidate_Closed(") + QString::number(closeCode) + QLatin1Char(')');
}

QString PageCalls::overlayClosed(int closeCode)
{
    return QLatin1String("pmw.WebPage_Closed(") + QString::number(closeCode) + QLatin1Char(')');
}

QString PageCalls::vipClick()
{
    return QStringLiteral("pmw.ImgBtnVip_Click()");
}

QString PageCalls::refreshClick()
{
    return QStringLiteral("pmw.ImgBtnRefresh_Click()");
}

QString PageCalls::showMain()
{
    return call(QStringLiteral("showmain"));
}

QString PageCalls::addScoreByOnline()
{
    return call(QStringLiteral("AddScoreByOnline"));
}

} // namespace browser
