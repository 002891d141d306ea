#pragma once

#include "browser/ScriptValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace browser {

// The whole command vocabulary between the service's pages and the shell, as data. Two tables:
//  - the native functions page script can call: where each is declared (the "pm" extension with
//    its parameter list, or a window function), and how its answer goes back to script;
//  - the rows that turn one call into a command for the shell: which argument count and which
//    argument values select the row, the command's name, when it runs (inside the call, or
//    after it returned), and how each of its values is read from the arguments.
// The loader's declarations and the dispatcher both read these tables; a new command is one
// row here plus one handler in the shell.
namespace commands {

// How a native function's answer reaches script.
enum class Answer {
    None, // undefined
    String, // the command's text
    Base64Utf8, // the command's text as UTF-8, then Base64
    Integer, // the command's flag as 1 or 0
};

enum class Declared {
    PmExtension, // pm.<name>(parameters) of the generated "v8/pm" extension
    WindowFunction // window.<name>(...) with any number of arguments
};

struct NativeFunction
{
    const char* name;
    Declared declared;
    const char* parameters; // the declared parameter list ("param", "a,b" …; empty for none)
    Answer answer;
    bool handled; // the dispatcher's own verdict; script never sees it
};

// How an argument is read (the script runtime's accessors: another type reads as empty, 0 or
// false), or what else a value is.
enum class Read {
    Text,
    Int,
    UInt,
    Bool,
    NotBool, // the negation of Bool
    LeadingInt, // a text read by its leading decimal number, 0 when there is none
    IntAsText, // Int, written as decimal text
    ServiceUrl, // Text appended to the service's base URL
    KindOfSelector, // the last argument as an app list: 0 is kind 1, anything else kind 2
    ContextScript, // "f(a,b)" from the function name at the index and every argument after it
    Constant,
};

struct ValueRead
{
    const char* name; // what the handler reads it by
    Read read;
    int index = 0; // negative counts from the end: -1 is the last argument
    QVariant constant = {};
};

// A condition on one argument.
enum class Test {
    UIntIn, // read as uint, one of `values`
    IntIn, // read as int, one of `values`
    TextLongerThan, // a text with more than values[0] characters
    NotNull, // present and not null
    TextNotEmpty,
};

struct ArgTest
{
    Test test;
    int index;
    std::vector<qint64> values = {};
};

enum class When {
    DuringCall, // runs inside the page's call; its answer goes back to script
    AfterCall // queued: runs after the call returned, in call order
};

constexpr int kAnyCount = -1;

struct Row
{
    const char* function;
    int minArgs;
    int maxArgs; // kAnyCount: no upper bound
    std::vector<ArgTest> tests;
    const char* command; // nullptr: the call matches and does nothing
    When when;
    std::vector<ValueRead> values;
    bool alsoNext = false; // the next row of the same function runs too (one call, two commands)
};

const QList<NativeFunction>& nativeFunctions();
const std::vector<Row>& rows();
const NativeFunction* findFunction(const QString& name);

bool matches(const Row& row, const ScriptArgs& args);
QVariant readValue(const ValueRead& read, const ScriptArgs& args);
// The names of a row's values, in order.
QStringList valueNames(const Row& row);

// The text of CB_ExJsWithContext: "f(" + the text of each argument from firstArgument on,
// each followed by ",", cut at the last comma, then ")".
QString contextScript(const QString& function, const ScriptArgs& args, int firstArgument);
// A text read by its leading decimal number (blanks and a sign allowed), 0 when there is none.
int leadingInteger(const QString& text);

} // namespace commands
} // namespace browser
