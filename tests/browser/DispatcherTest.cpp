// The whole command vocabulary against a recording shell: every named command and every
// multiplexed CB_CustomFunction row, plus the argument accessors.
#include "browser/ClientV8ExtensionHandler.h"
#include "platform/ServiceConfig.h"
#include "tests/browser/RecordingCommands.h"
#include "tests/support/Printers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using browser::BridgeAnswer;
using browser::ClientV8ExtensionHandler;
using browser::ScriptArgs;
using browser::ScriptValue;

// These builders keep each table row on one line: S turns UTF-8 text into a script string, N wraps
// a double as a script number, and B wraps a script boolean.
ScriptValue S(const char* text)
{
    return ScriptValue::string(QString::fromUtf8(text));
}
ScriptValue N(double value)
{
    return ScriptValue::number(value);
}
ScriptValue B(bool value)
{
    return ScriptValue::boolean(value);
}
// U and L are shared undefined and null values. Rows pass them to see how commands treat arguments
// that are neither strings nor numbers, for example CheckOnLine with null makes no call.
const ScriptValue U = ScriptValue::undefined();
const ScriptValue L = ScriptValue::null();

// A Row is one dispatcher case: the command name and arguments given to execute, the handler calls
// expected in order, and the expected kind and handled flag of the answer. Undefined and not
// handled are the defaults, which only the three answering named commands and the
// CB_CustomFunction rows override.
struct Row
{
    // This serves as the gtest parameter name, so it must be unique within each instantiation and
    // use only letters, digits and underscores.
    const char* name;
    const char* command;
    ScriptArgs args;
    // Each entry is the recording shell's text for one command, such as changePage(2), in the
    // order the commands ran. An empty list means the dispatcher must reach no handler at all.
    QStringList calls;
    BridgeAnswer::Kind answer = BridgeAnswer::Kind::Undefined;
    bool handled = false;
};

KAVREN_PRINT_ROW(Row)

class DispatcherTable : public ::testing::TestWithParam<Row>
{
};

// Each row builds a fresh shell, sink and dispatcher, so calls never leak between rows. DirectSink
// runs queued commands at once, so by the time execute returns, shell.calls holds everything the
// command caused.
TEST_P(DispatcherTable, DoesWhatTheRowSays)
{
    const Row& row = GetParam();
    RecordingCommands shell;
    DirectSink sink(shell.handlers);
    ClientV8ExtensionHandler dispatcher(sink);
    // The command name is converted from UTF-8, as a page would send it. Only the answer's kind
    // and handled flag are checked here; the values themselves are checked in
    // AnswersCarryTheirValues.
    const BridgeAnswer answer = dispatcher.execute(QString::fromUtf8(row.command), row.args);
    // Numbers held in strings are read from their leading digits like atoi: Login's " 12ab" gives
    // 12 and "no" gives 0. A number expected where the argument is a string reads as 0, so
    // CloseCurrentDlg with "3" closes dialog 0. Login passes its boolean to setStartPage inverted,
    // true becoming 0, and a wrong argument count, as in LoginFourArgs, makes no call.
    EXPECT_EQ(shell.calls, row.calls);
    EXPECT_EQ(answer.kind, row.answer);
    // Among the named rows, only ForceLogin, GetMacAddressInfo and GetSoftVersion expect a handled
    // answer. Every other named command, including unknown and lowercased names, expects Undefined
    // and not handled, while every CB_CustomFunction row expects handled.
    EXPECT_EQ(answer.handled, row.handled);
}

// This is read during static initialisation. OverlayRelative expects a relative path such as
// Pay/Index to be prefixed with it, while OverlayFullUrl expects an http address to pass through
// unchanged.
const QString base = platform::ServiceConfig::baseUrl();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Named, DispatcherTable, ::testing::Values(
    Row{"ShowMessageText", "ShowMessage", {S("W10=")}, {QStringLiteral("showScriptMessages(W10=)")}},
    Row{"ShowMessageEmpty", "ShowMessage", {S("")}, {}},
    Row{"ShowMessageUndefined", "ShowMessage", {U}, {}},
    Row{"ShowMessageTwoArgs", "ShowMessage", {S("a"), S("b")}, {}},
    Row{"ClosePelmora", "ClosePelmora", {}, {QStringLiteral("exitShell()")}},
    Row{"CheckOnLine", "CheckOnLine", {S("{\"w\":1}")}, {QStringLiteral("checkOnLine({\"w\":1})")}},
    Row{"CheckOnLineNull", "CheckOnLine", {L}, {}},
    Row{"CheckOnLineNumber", "CheckOnLine", {N(5)}, {}},
    Row{"CheckOnLineNone", "CheckOnLine", {}, {}},
    Row{"CloseCurrentDlg", "CloseCurrentDlg", {N(3)}, {QStringLiteral("closeCurrentDialog(3)")}},
    Row{"CloseCurrentDlgText", "CloseCurrentDlg", {S("3")}, {QStringLiteral("closeCurrentDialog(0)")}},
    Row{"LoginFull", "Login", {S("{}"), S("1"), S("0"), N(2), B(false)},
        {QStringLiteral("loginStep({},1,0)"), QStringLiteral("setStartPage(2,1)")}},
    Row{"LoginLeadingDigits", "Login", {S("x"), S(" 12ab"), S("no"), N(5), B(true)},
        {QStringLiteral("loginStep(x,12,0)"), QStringLiteral("setStartPage(5,0)")}},
    Row{"LoginMissingArgsAreUndefined", "Login", {S("x"), U, U, U, U},
        {QStringLiteral("loginStep(x,0,0)"), QStringLiteral("setStartPage(0,1)")}},
    Row{"LoginFourArgs", "Login", {S("x"), S("1"), S("1"), N(1)}, {}},
    Row{"ExJsAnyNumber", "ExJs", {S("140737488355328")}, {}},
    Row{"ExJsZero", "ExJs", {S("0")}, {}},
    Row{"ContextNoArgs", "CB_ExJsWithContext", {N(2), S("showmain")}, {QStringLiteral("runInPage(2,showmain())")}},
    Row{"ContextTwoArgs", "CB_ExJsWithContext", {N(1), S("f"), S("1"), S("'x'")}, {QStringLiteral("runInPage(1,f(1,'x'))")}},
    Row{"ContextNumberArgIsEmpty", "CB_ExJsWithContext", {N(1), S("f"), N(1)}, {QStringLiteral("runInPage(1,f())")}},
    Row{"ContextPageSix", "CB_ExJsWithContext", {N(6), S("f")}, {QStringLiteral("runInPage(6,f())")}},
    Row{"ContextTooFew", "CB_ExJsWithContext", {N(1)}, {}},
    Row{"OpenUrlOverlay", "OpenUrl", {S("http://x/"), N(1)}, {QStringLiteral("showUrlInOverlay(http://x/)")}},
    Row{"OpenUrlBrowser", "OpenUrl", {S("http://x/"), N(2)}, {QStringLiteral("openWithDefaultApp(http://x/,0)")}},
    Row{"OpenUrlOtherMode", "OpenUrl", {S("http://x/"), N(3)}, {}},
    Row{"CloseWebPage", "CloseWebPage", {N(4)}, {QStringLiteral("closeWebPage(4)")}},
    Row{"ChangePage", "ChangePage", {N(2)}, {QStringLiteral("changePage(2)")}},
    Row{"SetTopData", "SetTopData", {S("3|120")}, {QStringLiteral("setTopData(3|120)")}},
    Row{"ShowDevTools", "ShowDevTools", {}, {QStringLiteral("showPageDevTools()")}},
    Row{"GetIdNotHandled", "GetId", {}, {}},
    Row{"UnknownName", "NoSuchCommand", {S("x")}, {}},
    Row{"CaseSensitive", "closepelmora", {}, {}},
    Row{"ForceLogin", "ForceLogin", {}, {QStringLiteral("askForceLogin()")}, BridgeAnswer::Kind::Integer, true},
    Row{"GetMacAddressInfo", "GetMacAddressInfo", {}, {QStringLiteral("macAddressText()")}, BridgeAnswer::Kind::String, true},
    Row{"GetSoftVersion", "GetSoftVersion", {}, {QStringLiteral("installedVersionsText()")}, BridgeAnswer::Kind::String, true}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// CB_CustomFunction picks its action from the argument count and its trailing numbers. With two
// arguments, the second number selects and the first is a sub-code: {0,6} switches to page 5 with
// a leave check, while {1,6} restores the page view. With three, a last number of 0 or 1 is passed
// on plus one (PauseDownload: 0 becomes 1, ResumeDownload: 1 becomes 2), and a last number of 4 or
// 6 picks account, coin or overlay actions by the middle one. A text of four characters or fewer
// reloads page 2 instead of opening.
INSTANTIATE_TEST_SUITE_P(CustomFunction, DispatcherTable, ::testing::Values(
    Row{"LogOut", "CB_CustomFunction", {N(1)}, {QStringLiteral("logOutShell()")}, {}, true},
    Row{"Exit", "CB_CustomFunction", {N(2)}, {QStringLiteral("exitShell()")}, {}, true},
    Row{"OneArgOther", "CB_CustomFunction", {N(7)}, {}, {}, true},
    Row{"NoArgs", "CB_CustomFunction", {}, {}, {}, true},
    Row{"ReloadPage1", "CB_CustomFunction", {N(0), N(0)}, {QStringLiteral("reloadPage(0)")}, {}, true},
    Row{"CancelFirstList", "CB_CustomFunction", {N(20), N(0)}, {QStringLiteral("cancelAllDownloads(1)")}, {}, true},
    Row{"CancelSecondList", "CB_CustomFunction", {N(20), N(1)}, {QStringLiteral("cancelAllDownloads(2)")}, {}, true},
    Row{"OpenLongText", "CB_CustomFunction", {S("https://example.test/"), N(2)},
        {QStringLiteral("openWithDefaultApp(https://example.test/,0)")}, {}, true},
    Row{"ShortTextReloadsPage2", "CB_CustomFunction", {S("abc"), N(2)}, {QStringLiteral("reloadPage(2)")}, {}, true},
    Row{"FourCharsReloadsPage2", "CB_CustomFunction", {S("abcd"), N(2)}, {QStringLiteral("reloadPage(2)")}, {}, true},
    Row{"ZeroReloadsPage2", "CB_CustomFunction", {N(0), N(2)}, {QStringLiteral("reloadPage(2)")}, {}, true},
    Row{"ReloadPage3", "CB_CustomFunction", {N(0), N(3)}, {QStringLiteral("reloadPage(3)")}, {}, true},
    Row{"EndMainDialog", "CB_CustomFunction", {N(1), N(5)}, {QStringLiteral("endMainDialog()")}, {}, true},
    Row{"Page5WithLeaveCheck", "CB_CustomFunction", {N(0), N(6)}, {QStringLiteral("switchPageWithLeaveCheck(5)")}, {}, true},
    Row{"RestorePageView", "CB_CustomFunction", {N(1), N(6)}, {QStringLiteral("restorePageView()")}, {}, true},
    Row{"MessageCentre", "CB_CustomFunction", {N(3), N(6)}, {QStringLiteral("showMessageCentre()")}, {}, true},
    Row{"TwoArgsUnknownSelector", "CB_CustomFunction", {N(0), N(9)}, {}, {}, true},
    // -1 is no unsigned integer: read as 0 like any value of another type.
    Row{"NegativeSelectorReadsAsZero", "CB_CustomFunction", {N(0), N(-1)}, {QStringLiteral("reloadPage(0)")}, {}, true},
    Row{"PauseDownload", "CB_CustomFunction", {S("12"), N(3), N(0)}, {QStringLiteral("controlDownload(12,3,1)")}, {}, true},
    Row{"ResumeDownload", "CB_CustomFunction", {S("12"), N(4), N(1)}, {QStringLiteral("controlDownload(12,4,2)")}, {}, true},
    Row{"CancelDownload", "CB_CustomFunction", {S("12"), N(5), N(0)}, {QStringLiteral("controlDownload(12,5,1)")}, {}, true},
    Row{"InstallList21", "CB_CustomFunction", {S("[]"), N(21), N(0)}, {QStringLiteral("installFromList([],0,1)")}, {}, true},
    Row{"InstallList22", "CB_CustomFunction", {S("[]"), N(22), N(1)}, {QStringLiteral("installFromList([],2,2)")}, {}, true},
    Row{"OpenMaximised", "CB_CustomFunction", {S("http://x/"), N(0), N(0)}, {QStringLiteral("openWithDefaultApp(http://x/,1)")}, {}, true},
    Row{"OverlayRelative", "CB_CustomFunction", {S("Pay/Index"), N(25), N(0)},
        {QStringLiteral("openOverlay(%1Pay/Index)").arg(base)}, {}, true},
    Row{"RemoveAccount", "CB_CustomFunction", {S("13800000000"), N(1), N(4)}, {QStringLiteral("removeSavedAccount(13800000000)")}, {}, true},
    Row{"RefreshUserInfo", "CB_CustomFunction", {S("info"), N(2), N(4)}, {QStringLiteral("refreshUserInfo(info)")}, {}, true},
    Row{"SetCoins", "CB_CustomFunction", {N(250), N(3), N(4)}, {QStringLiteral("setCoins(250)")}, {}, true},
    Row{"SetCoinsFromText", "CB_CustomFunction", {S("250"), N(3), N(4)}, {QStringLiteral("setCoins(0)")}, {}, true},
    Row{"OpenMaximisedSel6", "CB_CustomFunction", {S("http://x/"), N(1), N(6)}, {QStringLiteral("openWithDefaultApp(http://x/,1)")}, {}, true},
    Row{"CloseOverlayToPage1", "CB_CustomFunction", {S(""), N(2), N(6)}, {QStringLiteral("closeOverlayToFirstPage()")}, {}, true},
    Row{"OverlayFullUrl", "CB_CustomFunction", {S("http://pay.test/"), N(3), N(6)}, {QStringLiteral("openOverlay(http://pay.test/)")}, {}, true},
    Row{"ThreeArgsUnknownCode", "CB_CustomFunction", {S("x"), N(9), N(0)}, {}, {}, true},
    Row{"OpenAppFolder", "CB_CustomFunction", {S("7"), S("tool"), N(11), N(1)}, {QStringLiteral("openAppFolder(7,2,tool)")}, {}, true},
    Row{"UserCenterPage", "CB_CustomFunction", {S("UserCenter/Vip"), S("copied"), N(0), N(6)},
        {QStringLiteral("showUserCenterPage(UserCenter/Vip,copied)")}, {}, true},
    Row{"LoginStepFive", "CB_CustomFunction", {S("{}"), S("1"), S("1"), B(true), N(4)}, {QStringLiteral("loginStep({},1,1)")}, {}, true},
    Row{"LaunchApp", "CB_CustomFunction", {S("a"), S("b"), S("c"), S("d"), N(1), N(0)}, {QStringLiteral("launchApp(a,b,c,d)")}, {}, true},
    Row{"SaveSettings", "CB_CustomFunction", {S("1"), S("0"), S("1"), S("0"), N(0), N(5)}, {QStringLiteral("saveSettings(1,0,1,0)")}, {}, true},
    Row{"RequestMode0", "CB_CustomFunction", {S("7"), S("Tool"), S("tool"), S("http://f/t.rar"), S("1.0"), N(0), N(0)},
        {QStringLiteral("requestApp(7,Tool,tool,http://f/t.rar,1.0,0,1)")}, {}, true},
    Row{"RequestMode3", "CB_CustomFunction", {S("7"), S("Tool"), S("tool"), S("u"), S("1.0"), N(6), N(1)},
        {QStringLiteral("requestApp(7,Tool,tool,u,1.0,3,2)")}, {}, true},
    Row{"RequestMode4", "CB_CustomFunction", {S("7"), S("T"), S("t"), S("u"), S("1"), N(10), N(0)},
        {QStringLiteral("requestApp(7,T,t,u,1,4,1)")}, {}, true},
    Row{"RequestUnknownCode", "CB_CustomFunction", {S("7"), S("T"), S("t"), S("u"), S("1"), N(1), N(0)}, {}, {}, true},
    Row{"EightArgs", "CB_CustomFunction", {N(0), N(0), N(0), N(0), N(0), N(0), N(0), N(0)}, {}, {}, true}),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });
// clang-format on

TEST(Dispatcher, AnswersCarryTheirValues)
{
    RecordingCommands shell;
    DirectSink sink(shell.handlers);
    ClientV8ExtensionHandler dispatcher(sink);
    // This is a multi-line JSON text, so the check below shows that GetSoftVersion returns the
    // Base64 of its UTF-8 bytes rather than the text itself.
    shell.versions = QStringLiteral("[\n   {\n      \"Id\" : \"7\"\n   }\n]\n");
    EXPECT_EQ(dispatcher.execute(QStringLiteral("GetSoftVersion"), {}).text,
              QString::fromLatin1(shell.versions.toUtf8().toBase64()));
    // The MAC text, by contrast, comes back exactly as the shell gave it.
    EXPECT_EQ(dispatcher.execute(QStringLiteral("GetMacAddressInfo"), {}).text, shell.mac);
    shell.mac.clear();
    // Even an empty MAC keeps the String kind; it does not become Undefined.
    EXPECT_EQ(dispatcher.execute(QStringLiteral("GetMacAddressInfo"), {}).kind, BridgeAnswer::Kind::String);
    // ForceLogin turns the shell's boolean into an integer answer, true giving 1 here and false
    // giving 0 below.
    EXPECT_EQ(dispatcher.execute(QStringLiteral("ForceLogin"), {}).integer, 1);
    shell.forceLoginAnswer = [] { return false; };
    EXPECT_EQ(dispatcher.execute(QStringLiteral("ForceLogin"), {}).integer, 0);
    // Without the main window nobody serves the versions: undefined, still handled.
    shell.unserved.insert(QStringLiteral("installedVersionsText"));
    const BridgeAnswer none = dispatcher.execute(QStringLiteral("GetSoftVersion"), {});
    EXPECT_EQ(none.kind, BridgeAnswer::Kind::Undefined);
    EXPECT_TRUE(none.handled);
}

TEST(Dispatcher, TheLoginAndItsStartPageTakeEffectInsideTheCall)
{
    // The main window reads the start page as soon as the login window has closed, which the
    // login step itself brings about: both must have run before the page's call returns.
    RecordingCommands shell;
    DirectSink sink(shell.handlers);
    ClientV8ExtensionHandler dispatcher(sink);
    // Login's two commands go through runNow, which records their names in ranDuringCall.
    // DirectSink's post runs commands without touching that list.
    dispatcher.execute(QStringLiteral("Login"), { S("{}"), S("1"), S("1"), N(3), B(true) });
    EXPECT_EQ(sink.ranDuringCall, (QStringList { QStringLiteral("loginStep"), QStringLiteral("setStartPage") }));
    // ChangePage is expected to go through post, so the list must stay at Login's two entries.
    dispatcher.execute(QStringLiteral("ChangePage"), { N(3) });
    EXPECT_EQ(sink.ranDuringCall.size(), 2) << "an ordinary effect runs after the call";
}

// This walks the shared command table. Each row's function must resolve through findFunction. Rows
// without a command are skipped, and the first row seen for a command sets the When value that
// every later row naming that command must repeat.
TEST(CommandTable, EveryRowNamesAKnownFunctionAndCommandsAgreeOnWhenTheyRun)
{
    QHash<QString, browser::commands::When> when;
    for (const browser::commands::Row& row : browser::commands::rows()) {
        EXPECT_NE(browser::commands::findFunction(QString::fromLatin1(row.function)), nullptr) << row.function;
        if (!row.command)
            continue;
        const QString name = QString::fromLatin1(row.command);
        if (when.contains(name)) {
            EXPECT_EQ(when.value(name), row.when) << row.command;
        }
        when.insert(name, row.when);
    }
}

// An AccessorRow holds the expected readings of one ScriptValue: text() gives the string for
// strings and is empty otherwise, and each numeric reader gives 0 unless the value is a whole
// number that fits its type.
struct AccessorRow
{
    const char* name;
    ScriptValue value;
    const char* text;
    int asInt;
    quint32 asUInt;
    bool asBool;
};

KAVREN_PRINT_ROW(AccessorRow)

class Accessors : public ::testing::TestWithParam<AccessorRow>
{
};

// The four readers are checked independently, so each row states what all of them give for the
// same value.
TEST_P(Accessors, ReadLikeScriptRuntime)
{
    const AccessorRow& row = GetParam();
    EXPECT_EQ(row.value.text().toStdString(), row.text);
    EXPECT_EQ(row.value.toInt(), row.asInt);
    EXPECT_EQ(row.value.toUInt(), row.asUInt);
    EXPECT_EQ(row.value.toBool(), row.asBool);
}

// Worked cases: 12 reads as 12 through both readers. -3 fits int but not quint32, so toUInt gives
// 0. 3000000000 exceeds int but fits quint32, and 5000000000 fits neither. 2.5 and NaN are not
// whole, so both give 0. The string "12" gives 0 from the numeric readers, and only boolean true
// reads as true.
INSTANTIATE_TEST_SUITE_P(
    Table, Accessors,
    ::testing::Values(
        AccessorRow { "string", S("12"), "12", 0, 0, false }, AccessorRow { "integer", N(12), "", 12, 12, false },
        AccessorRow { "negative", N(-3), "", -3, 0, false }, AccessorRow { "fraction", N(2.5), "", 0, 0, false },
        AccessorRow { "aboveInt", N(3000000000.0), "", 0, 3000000000u, false },
        AccessorRow { "aboveUInt", N(5000000000.0), "", 0, 0, false },
        AccessorRow { "notANumber", N(std::numeric_limits<double>::quiet_NaN()), "", 0, 0, false },
        AccessorRow { "true", B(true), "", 0, 0, true }, AccessorRow { "false", B(false), "", 0, 0, false },
        AccessorRow { "null", L, "", 0, 0, false }, AccessorRow { "undefined", U, "", 0, 0, false },
        AccessorRow { "object", ScriptValue::object(), "", 0, 0, false }),
    [](const ::testing::TestParamInfo<AccessorRow>& row) { return std::string(row.param.name); });

// leadingInteger skips leading blanks, accepts a sign and stops at the first non-digit. It returns
// 0 when there are no leading digits or the string is empty.
TEST(Dispatcher, LeadingIntegerReadsLikeAtoi)
{
    using browser::commands::leadingInteger;
    EXPECT_EQ(leadingInteger(QStringLiteral("42abc")), 42);
    EXPECT_EQ(leadingInteger(QStringLiteral("  -7")), -7);
    EXPECT_EQ(leadingInteger(QStringLiteral("x1")), 0);
    EXPECT_EQ(leadingInteger(QString()), 0);
    // Fourteen nines exceed int, so the result saturates at the maximum instead of wrapping.
    EXPECT_EQ(leadingInteger(QStringLiteral("99999999999999")), std::numeric_limits<int>::max());
}

} // namespace
