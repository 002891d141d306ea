// Texts the pages depend on byte for byte: the extension sources, the question templates,
// the call shapes and the Base64 argument encoding.
#include "browser/ClientApp.h"
#include "browser/ClientV8ExtensionHandler.h"
#include "browser/PageCalls.h"
#include "browser/ScriptCommandTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using browser::ClientApp;
using browser::PageCalls;

// QString::toStdString yields UTF-8, so expectations can be written as UTF-8 literals, Chinese
// text included.
std::string utf8(const QString& s)
{
    return s.toStdString();
}

// The source is a single line with no line breaks, and every run of blanks is part of the expected
// text, so any change to its spacing fails here.
TEST(ExtensionTexts, AppExtensionIsExact)
{
    EXPECT_EQ(utf8(ClientApp::appExtensionSource()),
              "var app;if (!app)    app = {};(function() {    app.GetId = function() {        native function GetId(); "
              "       return GetId();    };})();");
}

// The pm extension is generated from the command table, so only its fixed start, its end and a few
// known entries are compared literally.
TEST(ExtensionTexts, GeneratedPmExtensionStartsAndEndsAsPagesExpect)
{
    const std::string source = utf8(ClientApp::pmExtensionSource());
    const std::string start
        = "var pm;if (!pm)    pm= {};(function() {    pm.GetSoftVersion = function() {        native function "
          "GetSoftVersion();        return GetSoftVersion();    };    pm.ShowMessage = function(param) {        native "
          "function ShowMessage();        return ShowMessage(param);    };";
    EXPECT_EQ(source.substr(0, start.size()), start);
    // The last five characters close the immediately invoked wrapper function.
    EXPECT_EQ(source.substr(source.size() - 5), "})();");
    // Every entry in table order with its declared parameters.
    EXPECT_NE(source.find("    pm.Login = function(a,b,c,d,e) {        native function Login();        return "
                          "Login(a,b,c,d,e);    };    pm.OpenUrl = function(a,b) {"),
              std::string::npos);
    EXPECT_NE(source.find("    pm.ShowDevTools = function() {        native function ShowDevTools();        return "
                          "ShowDevTools();    };})();"),
              std::string::npos);
    // One entry for every function the table declares in the extension, each in the source.
    qsizetype declared = 0;
    // Counts the table functions declared for the pm extension. Each one must appear with its
    // parameter list, and the command table must have exactly as many entries, so a function
    // missing from either side fails.
    for (const browser::commands::NativeFunction& f : browser::commands::nativeFunctions()) {
        if (f.declared != browser::commands::Declared::PmExtension)
            continue;
        ++declared;
        EXPECT_NE(source.find(std::string("    pm.") + f.name + " = function(" + f.parameters + ")"), std::string::npos)
            << f.name;
    }
    EXPECT_EQ(ClientApp::commandTable().size(), declared);
}

// A single entry, with object o, function F and parameter x, shows the whole template: a guard
// that creates the object, then one wrapper per entry that declares the native function and
// returns its call with the same parameters.
TEST(ExtensionTexts, GeneratorFollowsItsPattern)
{
    const QList<browser::ExtensionEntry> entries { { QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("x") } };
    EXPECT_EQ(utf8(ClientApp::generateExtension(QStringLiteral("o"), entries)),
              "var o;if (!o)    o= {};(function() {    o.F = function(x) {        native function F();        "
              "return F(x);    };})();");
}

TEST(ExtensionTexts, NativeDeclarationsBecomeBridgeCalls)
{
    // Binding must replace every native declaration with a plain function that forwards the name
    // and the arguments object to a bridge function on window.
    const QString bound = ClientApp::bindNativeFunctions(ClientApp::appExtensionSource());
    EXPECT_FALSE(bound.contains(QLatin1String("native function")));
    EXPECT_TRUE(
        bound.contains(QLatin1String("function GetId() { return window.__kavrenBridge(\"GetId\", arguments); }")));
}

// Each template is compared whole, tabs and padding included, with the numeric argument spliced in
// where the page handler is called.
TEST(QuestionTemplates, AreExact)
{
    const std::string X = "3";
    EXPECT_EQ(utf8(PageCalls::webDialogClosingQuestion(3)),
              std::string(" function evalFunc(a,b){ \t\t\t\tif (typeof(pmw) != 'undefined' && "
                          "typeof(pmw.FrmValidate_Closing) == 'function') { \t\t\t\t\treturn pmw.FrmValidate_Closing(")
                  + X
                  + std::string(");\t\t\t\t}                                               \t\t\t\telse {              "
                                "                            \t\t\t\t\treturn true;                                "
                                "\t\t\t\t}                                               \t\t\t}   evalFunc();"));
    // pageChangeQuestion places its two numbers in order, 1 then 4, as the handler's two
    // arguments.
    const std::string F = "1", G = "4";
    EXPECT_EQ(utf8(PageCalls::pageChangeQuestion(1, 4)),
              std::string(" function evalFunc(a,b){ \t\t\t\tif (typeof(pmw) != 'undefined' && "
                          "typeof(pmw.ToolbarTop_SelectIndexChanging) == 'function') { \t\t\t\t\treturn "
                          "pmw.ToolbarTop_SelectIndexChanging(")
                  + F + "," + G
                  + std::string(");\t\t\t\t}                                               \t\t\t\telse {              "
                                "                            \t\t\t\t\treturn true;                                "
                                "\t\t\t\t}                                               \t\t\t}   evalFunc();"));
    // The overlay question differs from the other two: its wrapper function takes no parameters,
    // has its own name, and puts a line feed before each run of tabs.
    EXPECT_EQ(
        utf8(PageCalls::overlayClosingQuestion(3)),
        std::string(" function evalFunc_PayWeb(){ \n\t\t\t\tif (typeof(pmw) != 'undefined' && "
                    "typeof(pmw.WebPage_Closing) == 'function') { \n\t\t\t\t\treturn pmw.WebPage_Closing(")
            + X
            + std::string(");\n\t\t\t\t}                                               \n\t\t\t\telse {                "
                          "                          \n\t\t\t\t\treturn true;                                "
                          "\n\t\t\t\t}                                              \n \t\t\t}   evalFunc_PayWeb();"));
    const std::string O = "pmw", E = "pmw.ImgBtnRefresh_Click";
    // existsTest only reports whether the object is defined and the member is a function.
    // callIfExists also calls the member and returns false when the check fails.
    EXPECT_EQ(utf8(PageCalls::existsTest(QStringLiteral("pmw"), QStringLiteral("pmw.ImgBtnRefresh_Click"))),
              std::string("(function(){ return (typeof(") + O + std::string(")!= 'undefined' && typeof(") + E
                  + std::string(") == 'function')})()"));
    EXPECT_EQ(utf8(PageCalls::callIfExists(QStringLiteral("pmw"), QStringLiteral("pmw.ImgBtnRefresh_Click"))),
              std::string("(function() {  if((typeof(") + O + std::string(") != 'undefined' && typeof(") + E
                  + std::string(") == 'function')) return ") + E + std::string("(); else return false;})()"));
}

TEST(QuestionTemplates, OverlayTemplateHasItsOwnBlankCount)
{
    // 46 blanks before the last line feed, and one blank after it.
    const QString t3 = PageCalls::overlayClosingQuestion(0);
    EXPECT_TRUE(t3.contains(QLatin1String("}") + QString(46, QLatin1Char(' ')) + QLatin1String("\n \t\t\t}")));
    // The web dialog template, by contrast, has 47 blanks and no line feed before its closing
    // tabs.
    EXPECT_TRUE(PageCalls::webDialogClosingQuestion(0).contains(QLatin1String("}") + QString(47, QLatin1Char(' '))
                                                                + QLatin1String("\t\t\t}")));
}

// The input is UTF-8 text, and the expected value is the Base64 of its UTF-8 bytes.
struct Base64Case
{
    const char* name;
    const char* utf8Text;
    const char* base64;
};

class Base64Utf8 : public ::testing::TestWithParam<Base64Case>
{
};

TEST_P(Base64Utf8, EncodesRealUtf8)
{
    // The text passes through a QString, so base64Utf8 must encode it back to UTF-8 before Base64.
    // Empty input gives empty output.
    EXPECT_EQ(utf8(PageCalls::base64Utf8(QString::fromUtf8(GetParam().utf8Text))), GetParam().base64);
}

INSTANTIATE_TEST_SUITE_P(Table, Base64Utf8,
                         ::testing::Values(Base64Case { "empty", "", "" }, Base64Case { "chinese", "中文", "5Lit5paH" },
                                           Base64Case { "quotes", "it's \"q\"", "aXQncyAicSI=" },
                                           // U+1F600 is four UTF-8 bytes, not two three-byte halves.
                                           Base64Case { "outsideBasicPlane", "\xF0\x9F\x98\x80", "8J+YgA==" },
                                           Base64Case { "mixed", "连接Kavren工具箱服务失败",
                                                        "6L+e5o6lS2F2cmVu5bel5YW3566x5pyN5Yqh5aSx6LSl" }),
                         [](const ::testing::TestParamInfo<Base64Case>& row) { return std::string(row.param.name); });

// Most calls put their raw arguments between single quotes with no escaping. errorTip and errorMsg
// pass their text Base64-encoded instead, and errorMsg adds a fixed '1' as its second argument.
TEST(CallShapes, ArgumentsGoBetweenQuotesUnescaped)
{
    EXPECT_EQ(utf8(PageCalls::showMain()), "showmain()");
    EXPECT_EQ(utf8(PageCalls::uploadSuccess(QStringLiteral("12"))), "uploadSuccess('12')");
    // cancelLoad quotes its numeric argument too, so 3 becomes '3'.
    EXPECT_EQ(utf8(PageCalls::cancelLoad(QStringLiteral("12"), 3)), "cancelLoad('12','3')");
    EXPECT_EQ(
        utf8(PageCalls::uploadSoft(QStringLiteral("7"), QStringLiteral("0% 0 k/s"), QStringLiteral("等待下载中..."))),
        "uploadsoft('7','0% 0 k/s','等待下载中...')");
    EXPECT_EQ(
        utf8(PageCalls::bindSet(QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0"))),
        "bindSet('1','0','1','0')");
    EXPECT_EQ(utf8(PageCalls::errorTip(QStringLiteral("it's"))), "errorTip('aXQncw==')");
    EXPECT_EQ(utf8(PageCalls::errorMsg(QStringLiteral("中文"))), "errorMsg('5Lit5paH','1')");
    EXPECT_EQ(utf8(PageCalls::loginError()), "loginError()");
    // The closed notifications call pmw members directly, passing a bare unquoted number with no
    // existence check.
    EXPECT_EQ(utf8(PageCalls::webDialogClosed(2)), "pmw.FrmValidate_Closed(2)");
    EXPECT_EQ(utf8(PageCalls::overlayClosed(5)), "pmw.WebPage_Closed(5)");
    EXPECT_EQ(utf8(PageCalls::getInfo(QStringLiteral("400"), QStringLiteral("2.1.2"))), "getInfo('400','2.1.2')");
}

} // namespace
