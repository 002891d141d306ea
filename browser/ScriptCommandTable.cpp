/*
 * Declares the native functions page script may call and the rows that turn a call into a
 * ScriptCommand. findFunction finds a function by name, and matches checks a row's argument count
 * and argument tests. readValue applies each of a matching row's value reads, and valueNames gives
 * the names they are stored under. Each row also names its command and says whether it runs during
 * the page's call or after it. Argument indexes below zero count from the end, so -1 is the last
 * argument, and any index outside the arguments reads an undefined value.
 */
#include "browser/ScriptCommandTable.h"

#include "platform/ServiceConfig.h"

#include <algorithm>
#include <limits>

namespace browser {
namespace commands {

namespace {

// Text and Int reads take one argument by index. A constant ignores the arguments and yields its
// stored value.
ValueRead text(const char* name, int index)
{
    return { name, Read::Text, index };
}
ValueRead integer(const char* name, int index)
{
    return { name, Read::Int, index };
}
ValueRead constant(const char* name, const QVariant& value)
{
    return { name, Read::Constant, 0, value };
}
// Reads the last argument, the selector: 0 gives kind 1 and any other value gives kind 2.
const ValueRead kKind { "kind", Read::KindOfSelector, -1 };
// The user info and the two flags of the login step.
const std::vector<ValueRead> kLoginStep
    = { text("userInfo", 0), { "keepPassword", Read::LeadingInt, 1 }, { "autoLogin", Read::LeadingInt, 2 } };
// A catalogue app as the page describes it, then how it is asked for and its list.
std::vector<ValueRead> appRequest(int mode)
{
    // The five texts come from arguments 0 to 4, the row fixes the mode, and the kind comes from
    // the selector. The row with code 6, for example, yields mode 3.
    return { text("id", 0),
             text("name", 1),
             text("exeFileName", 2),
             text("downloadUrl", 3),
             text("version", 4),
             constant("mode", mode),
             kKind };
}
std::vector<ValueRead> openAddress(bool maximised)
{
    // The address is the first argument, and each row fixes maximised.
    return { text("address", 0), constant("maximised", maximised) };
}

// CB_CustomFunction: the selector is the last argument, the code the one before it.
ArgTest selector(std::vector<qint64> values)
{
    // Compares the last argument, read unsigned, against the listed values.
    return { Test::UIntIn, -1, std::move(values) };
}
// The same test, on the argument before the last.
ArgTest code(std::vector<qint64> values)
{
    return { Test::UIntIn, -2, std::move(values) };
}
// Reads the argument before the last as a signed integer.
ArgTest signedCode(std::vector<qint64> values)
{
    return { Test::IntIn, -2, std::move(values) };
}

constexpr When kNow = When::DuringCall;
constexpr When kLater = When::AfterCall;
// Used as a row's upper argument count, it lifts the limit.
constexpr int kAny = kAnyCount;

} // namespace

// Each entry gives the name, where it is declared, its parameter list text and how its answer is
// converted. The list is built once, on first use.
const QList<NativeFunction>& nativeFunctions()
{
    // In the order the dispatcher compares names; the "pm" extension declares its entries in
    // this order too.
    static const QList<NativeFunction> functions = {
        { "CB_CustomFunction", Declared::WindowFunction, "", Answer::None, true },
        { "GetSoftVersion", Declared::PmExtension, "", Answer::Base64Utf8, true },
        { "ShowMessage", Declared::PmExtension, "param", Answer::None, false },
        { "ForceLogin", Declared::PmExtension, "", Answer::Integer, true },
        { "ClosePelmora", Declared::PmExtension, "", Answer::None, false },
        { "CheckOnLine", Declared::PmExtension, "param", Answer::None, false },
        { "GetMacAddressInfo", Declared::PmExtension, "", Answer::String, true },
        { "CloseCurrentDlg", Declared::PmExtension, "param", Answer::None, false },
        { "Login", Declared::PmExtension, "a,b,c,d,e", Answer::None, false },
        { "ExJs", Declared::WindowFunction, "", Answer::None, false },
        { "CB_ExJsWithContext", Declared::WindowFunction, "", Answer::None, false },
        { "OpenUrl", Declared::PmExtension, "a,b", Answer::None, false },
        { "CloseWebPage", Declared::PmExtension, "param", Answer::None, false },
        { "ChangePage", Declared::PmExtension, "param", Answer::None, false },
        { "SetTopData", Declared::PmExtension, "param", Answer::None, false },
        { "ShowDevTools", Declared::PmExtension, "", Answer::None, false },
    };
    // Returns a reference to the static list, so pointers from findFunction stay valid for the
    // program's run.
    return functions;
}

// Example: CB_CustomFunction(20, 1) has two arguments, so its selector (index -1) is 1 and its
// code (index -2) is 20, which matches the cancelAllDownloads row with kind 2. With seven
// arguments and code 10, the call becomes requestApp with mode 4. For Login, argument 3 gives the
// start page, and loadWaitOff is the inverse of argument 4's truth. OpenUrl's second argument
// chooses the overlay (1) or the default app (2).
const std::vector<Row>& rows()
{
    // clang-format off
    static const std::vector<Row> table = {
        // function, arguments min..max, argument tests, command, when, values [, also the next row]
        {"GetSoftVersion", 0, kAny, {}, "installedVersionsText", kNow, {}},
        {"ShowMessage", 1, 1, {{Test::TextNotEmpty, 0}}, "showScriptMessages", kLater, {text("messages", 0)}},
        {"ForceLogin", 0, kAny, {}, "askForceLogin", kNow, {}},
        {"ClosePelmora", 0, kAny, {}, "exitShell", kLater, {}},
        {"CheckOnLine", 1, kAny, {{Test::NotNull, 0}, {Test::TextNotEmpty, 0}}, "checkOnLine", kLater,
            {text("description", 0)}},
        {"GetMacAddressInfo", 0, kAny, {}, "macAddressText", kNow, {}},
        {"CloseCurrentDlg", 1, 1, {}, "closeCurrentDialog", kLater, {integer("code", 0)}},
        // The start page must be known before the main window goes on after the login window.
        {"Login", 5, 5, {}, "loginStep", kNow, kLoginStep, true},
        {"Login", 5, 5, {}, "setStartPage", kNow, {integer("page", 3), {"loadWaitOff", Read::NotBool, 4}}},
        // The engine answers our questions to pages itself: nothing is pending for a page to run.
        {"ExJs", 1, 1, {}, nullptr, kLater, {}},
        {"CB_ExJsWithContext", 2, kAny, {}, "runInPage", kLater,
            {integer("page", 0), {"script", Read::ContextScript, 1}}},
        {"OpenUrl", 2, 2, {{Test::IntIn, 1, {1}}}, "showUrlInOverlay", kLater, {text("url", 0)}},
        {"OpenUrl", 2, 2, {{Test::IntIn, 1, {2}}}, "openWithDefaultApp", kLater, openAddress(false)},
        {"CloseWebPage", 1, 1, {}, "closeWebPage", kLater, {integer("code", 0)}},
        {"ChangePage", 1, 1, {}, "changePage", kLater, {integer("page", 0)}},
        {"SetTopData", 1, 1, {}, "setTopData", kLater, {text("data", 0)}},
        {"ShowDevTools", 0, kAny, {}, "showPageDevTools", kLater, {}},

        // CB_CustomFunction(code)
        {"CB_CustomFunction", 1, 1, {{Test::UIntIn, 0, {1}}}, "logOutShell", kLater, {}},
        {"CB_CustomFunction", 1, 1, {{Test::UIntIn, 0, {2}}}, "exitShell", kLater, {}},
        // CB_CustomFunction(code, selector)
        {"CB_CustomFunction", 2, 2, {selector({0}), code({0})}, "reloadPage", kLater, {constant("page", 0)}},
        {"CB_CustomFunction", 2, 2, {selector({0}), code({20})}, "cancelAllDownloads", kLater, {constant("kind", 1)}},
        {"CB_CustomFunction", 2, 2, {selector({1}), code({20})}, "cancelAllDownloads", kLater, {constant("kind", 2)}},
        {"CB_CustomFunction", 2, 2, {selector({2}), {Test::TextLongerThan, 0, {4}}}, "openWithDefaultApp", kLater,
            openAddress(false)},
        {"CB_CustomFunction", 2, 2, {selector({2}), code({0})}, "reloadPage", kLater, {constant("page", 2)}},
        {"CB_CustomFunction", 2, 2, {selector({3}), code({0})}, "reloadPage", kLater, {constant("page", 3)}},
        {"CB_CustomFunction", 2, 2, {selector({5}), code({1})}, "endMainDialog", kLater, {}},
        {"CB_CustomFunction", 2, 2, {selector({6}), code({0})}, "switchPageWithLeaveCheck", kLater,
            {constant("page", 5)}},
        {"CB_CustomFunction", 2, 2, {selector({6}), code({1})}, "restorePageView", kLater, {}},
        {"CB_CustomFunction", 2, 2, {selector({6}), code({3})}, "showMessageCentre", kLater, {}},
        // CB_CustomFunction(text, code, selector)
        {"CB_CustomFunction", 3, 3, {selector({0, 1}), code({3, 4, 5})}, "controlDownload", kLater,
            {text("id", 0), {"control", Read::UInt, -2}, kKind}},
        {"CB_CustomFunction", 3, 3, {selector({0, 1}), code({21})}, "installFromList", kLater,
            {text("list", 0), constant("mode", 0), kKind}},
        {"CB_CustomFunction", 3, 3, {selector({0, 1}), code({22})}, "installFromList", kLater,
            {text("list", 0), constant("mode", 2), kKind}},
        {"CB_CustomFunction", 3, 3, {selector({0}), code({0})}, "openWithDefaultApp", kLater, openAddress(true)},
        {"CB_CustomFunction", 3, 3, {selector({0}), code({25})}, "openOverlay", kLater,
            {{"url", Read::ServiceUrl, 0}}},
        {"CB_CustomFunction", 3, 3, {selector({4}), signedCode({1})}, "removeSavedAccount", kLater,
            {text("account", 0)}},
        {"CB_CustomFunction", 3, 3, {selector({4}), signedCode({2})}, "refreshUserInfo", kLater,
            {text("userInfo", 0)}},
        {"CB_CustomFunction", 3, 3, {selector({4}), signedCode({3})}, "setCoins", kLater,
            {{"coins", Read::IntAsText, 0}}},
        {"CB_CustomFunction", 3, 3, {selector({6}), signedCode({1})}, "openWithDefaultApp", kLater, openAddress(true)},
        {"CB_CustomFunction", 3, 3, {selector({6}), signedCode({2})}, "closeOverlayToFirstPage", kLater, {}},
        {"CB_CustomFunction", 3, 3, {selector({6}), signedCode({3})}, "openOverlay", kLater, {text("url", 0)}},
        // CB_CustomFunction(text, text, code, selector)
        {"CB_CustomFunction", 4, 4, {selector({0, 1}), code({11})}, "openAppFolder", kLater,
            {text("id", 0), kKind, text("exeFileName", 1)}},
        {"CB_CustomFunction", 4, 4, {selector({6}), code({0})}, "showUserCenterPage", kLater,
            {text("subPath", 0), text("clipboard", 1)}},
        // CB_CustomFunction(text, text, text, any, selector)
        {"CB_CustomFunction", 5, 5, {selector({4})}, "loginStep", kNow, kLoginStep},
        // CB_CustomFunction(four texts, code, selector)
        {"CB_CustomFunction", 6, 6, {selector({0}), code({1})}, "launchApp", kLater,
            {text("id", 0), text("exeFileName", 1), text("parameters", 2), text("coins", 3)}},
        {"CB_CustomFunction", 6, 6, {selector({5})}, "saveSettings", kLater,
            {text("autostart", 0), text("autoLogin", 1), text("cancelRemind", 2), text("tipCheck", 3)}},
        // CB_CustomFunction(Id, Name, ExeFileName, DownloadUrl, VersionString, code, selector): code -> mode
        {"CB_CustomFunction", 7, 7, {selector({0, 1}), code({0})}, "requestApp", kLater, appRequest(0)},
        {"CB_CustomFunction", 7, 7, {selector({0, 1}), code({2})}, "requestApp", kLater, appRequest(2)},
        {"CB_CustomFunction", 7, 7, {selector({0, 1}), code({6})}, "requestApp", kLater, appRequest(3)},
        {"CB_CustomFunction", 7, 7, {selector({0, 1}), code({10})}, "requestApp", kLater, appRequest(4)},
    };
    // clang-format on
    return table;
}

// A linear search that compares names exactly, case included. It returns null for an unknown name
// and otherwise a pointer into nativeFunctions.
const NativeFunction* findFunction(const QString& name)
{
    const QList<NativeFunction>& functions = nativeFunctions();
    const auto it = std::find_if(functions.begin(), functions.end(),
                                 [&](const NativeFunction& f) { return name == QLatin1String(f.name); });
    return it == functions.end() ? nullptr : &*it;
}

namespace {

const ScriptValue& argument(const ScriptArgs& args, int index)
{
    static const ScriptValue undefinedValue;
    // With three arguments, index -2 gives position 1, while -4 gives -1 and reads undefined.
    const qsizetype at = index < 0 ? args.size() + index : index;
    return at >= 0 && at < args.size() ? args.at(at) : undefinedValue;
}

bool passes(const ArgTest& test, const ScriptArgs& args)
{
    const ScriptValue& value = argument(args, test.index);
    const auto in = [&](qint64 v) { return std::find(test.values.begin(), test.values.end(), v) != test.values.end(); };
    switch (test.test) {
    case Test::UIntIn:
        // UIntIn and IntIn pass only when the converted value is in the list.
        return in(value.toUInt());
    case Test::IntIn:
        return in(value.toInt());
    case Test::TextLongerThan:
        // The first listed value is a length bound. With bound 4, a five-character text passes and
        // a four-character one fails, and an empty list fails.
        return !test.values.empty() && value.text().size() > test.values.front();
    case Test::NotNull:
        return !value.isNull();
    case Test::TextNotEmpty:
        return !value.text().isEmpty();
    }
    // Reached only for a test value outside the enum, which fails.
    return false;
}

} // namespace

bool matches(const Row& row, const ScriptArgs& args)
{
    const int count = static_cast<int>(args.size());
    // The count is checked first. ShowMessage allows exactly one argument, so a call with two
    // fails here, and kAnyCount skips the upper bound.
    if (count < row.minArgs || (row.maxArgs != kAnyCount && count > row.maxArgs))
        return false;
    // Every test must pass, so a row without tests passes on count alone.
    return std::all_of(row.tests.begin(), row.tests.end(), [&](const ArgTest& t) { return passes(t, args); });
}

QVariant readValue(const ValueRead& read, const ScriptArgs& args)
{
    const ScriptValue& value = argument(args, read.index);
    switch (read.read) {
    case Read::Text:
        return value.text();
    case Read::Int:
        return value.toInt();
    case Read::UInt:
        // Clamps to the largest int, so 3000000000 reads as 2147483647 rather than wrapping
        // negative.
        return static_cast<int>(std::min<quint32>(value.toUInt(), std::numeric_limits<int>::max()));
    case Read::Bool:
        return value.toBool();
    case Read::NotBool:
        // The argument's truth, inverted.
        return !value.toBool();
    case Read::LeadingInt:
        return leadingInteger(value.text());
    case Read::IntAsText:
        return QString::number(value.toInt());
    case Read::ServiceUrl:
        // The text goes to platform::ServiceConfig::pageUrl, whose result becomes the value.
        return platform::ServiceConfig::pageUrl(value.text());
    case Read::KindOfSelector:
        return value.toUInt() == 0 ? 1 : 2;
    case Read::ContextScript:
        // The argument at the read's index names the function, and every later argument follows
        // it: with index 1 and arguments 2, f, a, b, the value is f(a,b).
        return contextScript(value.text(), args, read.index + 1);
    case Read::Constant:
        return read.constant;
    }
    // Reached only for a read value outside the enum, and gives an invalid value.
    return {};
}

// Names come in the order of the row's reads, so position n names the read listed n-th in
// row.values.
QStringList valueNames(const Row& row)
{
    QStringList names;
    for (const ValueRead& read : row.values)
        names.append(QLatin1String(read.name));
    return names;
}

// Argument texts are pasted unquoted, each followed by a comma, and the last comma is cut off. f
// with arguments a and b gives f(a,b), and with none it gives f().
QString contextScript(const QString& function, const ScriptArgs& args, int firstArgument)
{
    QString script = function + QLatin1Char('(');
    for (qsizetype i = firstArgument; i < args.size(); ++i)
        script += args.at(i).text() + QLatin1Char(',');
    const qsizetype comma = script.lastIndexOf(QLatin1Char(','));
    if (comma >= 0)
        script.truncate(comma);
    return script + QLatin1Char(')');
}

// Skips leading whitespace, takes one optional sign and then digits, and stops at the first other
// character. "  12ab" gives 12, "-7" gives -7, and an empty or non-numeric text gives 0.
int leadingInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text.at(i).unicode() - '0');
        // Saturates as soon as the magnitude passes the int maximum, so the qint64 never
        // overflows. "99999999999" gives 2147483647, and "-2147483648" gives the int minimum.
        if (value > std::numeric_limits<int>::max())
            return negative ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    }
    return static_cast<int>(negative ? -value : value);
}

} // namespace commands
} // namespace browser
