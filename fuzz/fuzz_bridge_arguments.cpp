// What a page sends over the script bridge: the call text (browser::BridgeCall: function name
// and tagged arguments), then the dispatcher (browser::ClientV8ExtensionHandler and the command
// table) that turns it into the shell's commands. The first byte chooses the form of the rest:
// below 128 the call text itself, else a call built from the bytes (one of the table's functions
// or another name, arguments of every script type with the values the table tests for), so the
// table's rows are reached without guessing JSON.
// Rules: a decoded argument reads as its tag says; the accessors never read another type's
// value; every command comes from a row of the called function whose argument count fits, with
// one value per name; the answer is one the bridge loader can read.
#include "browser/BridgeAnswer.h"
#include "browser/BridgeCall.h"
#include "browser/ClientV8ExtensionHandler.h"
#include "browser/ScriptCommand.h"
#include "browser/ScriptCommandSink.h"
#include "browser/ScriptCommandTable.h"
#include "browser/ScriptValue.h"
#include "fuzz/FuzzSupport.h"
#include "platform/JsonReader.h"

#include <QList>
#include <QVariant>

#include <fuzzer/FuzzedDataProvider.h>
#include <json/value.h>
#include <json/writer.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace {

using browser::BridgeAnswer;
using browser::BridgeCall;
using browser::ScriptValue;
namespace commands = browser::commands;

// Records the commands and answers those the page waits for, as the shell would.
class RecordingSink : public browser::ScriptCommandSink
{
public:
    QVariant runNow(const browser::ScriptCommand& command) override
    {
        received.append(command);
        if (command.name == QLatin1String("installedVersionsText"))
            return QStringLiteral("null\n");
        if (command.name == QLatin1String("macAddressText"))
            return QStringLiteral("0A-1B-2C-3D-4E-5F");
        if (command.name == QLatin1String("askForceLogin"))
            return true;
        return {};
    }
    void post(const browser::ScriptCommand& command) override { received.append(command); }

    QList<browser::ScriptCommand> received;
};

// What the caller meant an argument to be, for a built call.
struct Meant
{
    char tag = 'u';
    QString text;
    double number = 0;
    bool flag = false;
};

// Values the table's tests and reads look for, and the edges of the integer accessors.
double interestingNumber(FuzzedDataProvider& in)
{
    static const double values[] = { 0,
                                     1,
                                     2,
                                     3,
                                     4,
                                     5,
                                     6,
                                     10,
                                     11,
                                     20,
                                     21,
                                     22,
                                     25,
                                     -1,
                                     -2,
                                     0.5,
                                     -0.0,
                                     2147483647.0,
                                     2147483648.0,
                                     -2147483648.0,
                                     -2147483649.0,
                                     4294967295.0,
                                     4294967296.0,
                                     1e300,
                                     std::numeric_limits<double>::infinity(),
                                     std::numeric_limits<double>::quiet_NaN() };
    if (in.ConsumeBool())
        return in.ConsumeFloatingPoint<double>();
    return values[in.ConsumeIntegralInRange<std::size_t>(0, std::size(values) - 1)];
}

QString builtCall(FuzzedDataProvider& in, QList<Meant>* meant)
{
    const QList<commands::NativeFunction>& functions = commands::nativeFunctions();
    const std::size_t pick = in.ConsumeIntegralInRange<std::size_t>(0, static_cast<std::size_t>(functions.size()));
    const std::string name = pick < static_cast<std::size_t>(functions.size())
        ? std::string(functions[static_cast<qsizetype>(pick)].name)
        : in.ConsumeRandomLengthString(16) + "x";
    Json::Value call(Json::objectValue);
    call["n"] = name;
    Json::Value args(Json::arrayValue);
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i) {
        static const char tags[] = { 's', 'n', 'b', 'l', 'o', 'u', '?' };
        Meant m;
        m.tag = tags[in.ConsumeIntegralInRange<std::size_t>(0, std::size(tags) - 1)];
        Json::Value arg(Json::objectValue);
        arg["t"] = std::string(1, m.tag);
        switch (m.tag) {
        case 's':
            // Through QString, so the text is UTF-8 as a page's always is.
            m.text = QString::fromStdString(in.ConsumeRandomLengthString(64));
            arg["v"] = m.text.toStdString();
            break;
        case 'n':
            m.number = interestingNumber(in);
            // As the bridge loader sends them: NaN and the infinities as null.
            arg["v"] = std::isfinite(m.number) ? Json::Value(m.number) : Json::Value();
            break;
        case 'b':
            m.flag = in.ConsumeBool();
            arg["v"] = m.flag;
            break;
        default:
            break;
        }
        args.append(arg);
        meant->append(m);
    }
    call["a"] = args;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return QString::fromStdString(Json::writeString(writer, call));
}

// The integer a script number reads as: integral and within the range, else 0.
qint64 integral(double number, qint64 low, qint64 high)
{
    if (!std::isfinite(number) || std::trunc(number) != number || number < static_cast<double>(low)
        || number > static_cast<double>(high))
        return 0;
    return static_cast<qint64>(number);
}

void checkArgument(const ScriptValue& v, const Meant* meant, int index)
{
    const std::string at = "argument " + std::to_string(index);
    // The accessors read only their own type.
    if (v.kind() != ScriptValue::Kind::String)
        FUZZ_CHECK(v.text().isNull(), at);
    if (v.kind() != ScriptValue::Kind::Number)
        FUZZ_CHECK(v.toInt() == 0 && v.toUInt() == 0, at);
    if (v.kind() != ScriptValue::Kind::Bool)
        FUZZ_CHECK(!v.toBool(), at);
    if (!meant)
        return;
    switch (meant->tag) {
    case 's':
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::String && v.text() == meant->text, at);
        break;
    case 'n': {
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::Number, at);
        FUZZ_CHECK(v.toInt()
                       == integral(meant->number, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()),
                   at + " read as " + std::to_string(v.toInt()) + " from " + std::to_string(meant->number));
        FUZZ_CHECK(v.toUInt() == integral(meant->number, 0, std::numeric_limits<quint32>::max()),
                   at + " read as " + std::to_string(v.toUInt()) + " from " + std::to_string(meant->number));
        break;
    }
    case 'b':
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::Bool && v.toBool() == meant->flag, at);
        break;
    case 'l':
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::Null, at);
        break;
    case 'o':
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::Object, at);
        break;
    default:
        FUZZ_CHECK(v.kind() == ScriptValue::Kind::Undefined, at);
        break;
    }
}

void checkCommand(const browser::ScriptCommand& command, const BridgeCall& call)
{
    FUZZ_CHECK(!command.name.isEmpty(), "");
    FUZZ_CHECK(command.values.size() == command.valueNames.size(), fuzz::text(command.toString()));
    const int count = static_cast<int>(call.args.size());
    bool fromARow = false;
    for (const commands::Row& row : commands::rows()) {
        if (call.name == QLatin1String(row.function) && row.command && command.name == QLatin1String(row.command)
            && count >= row.minArgs && (row.maxArgs == commands::kAnyCount || count <= row.maxArgs))
            fromARow = true;
    }
    FUZZ_CHECK(fromARow,
               fuzz::text(call.name) + " with " + std::to_string(count) + " arguments gave "
                   + fuzz::text(command.toString()));
}

void checkAnswer(const BridgeAnswer& answer)
{
    const QString tagged = answer.toTagged();
    Json::Value root;
    FUZZ_CHECK(platform::JsonReader::parse(tagged.toUtf8(), &root) && root.isObject(), fuzz::text(tagged));
    const Json::Value& t = root["t"];
    FUZZ_CHECK(t.isString(), fuzz::text(tagged));
    switch (answer.kind) {
    case BridgeAnswer::Kind::Undefined:
        FUZZ_CHECK(t.asString() == "u", fuzz::text(tagged));
        break;
    case BridgeAnswer::Kind::String:
        FUZZ_CHECK(t.asString() == "s" && QString::fromStdString(root["v"].asString()) == answer.text,
                   fuzz::text(tagged));
        break;
    case BridgeAnswer::Kind::Integer:
        FUZZ_CHECK(t.asString() == "i" && root["v"].isInt() && root["v"].asInt() == answer.integer, fuzz::text(tagged));
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    QList<Meant> meant;
    QString body;
    const bool built = data[0] >= 128;
    if (built) {
        FuzzedDataProvider in(data + 1, size - 1);
        body = builtCall(in, &meant);
    } else {
        body = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    }

    BridgeCall call;
    call.name = QStringLiteral("untouched");
    if (!BridgeCall::decode(body, &call)) {
        FUZZ_CHECK(!built, fuzz::text(body));
        FUZZ_CHECK(call.name == QLatin1String("untouched") && call.args.isEmpty(), "a refused call changed the call");
        return 0;
    }
    FUZZ_CHECK(!call.name.isEmpty(), "");
    if (built)
        FUZZ_CHECK(call.args.size() == meant.size(), fuzz::text(body));
    for (qsizetype i = 0; i < call.args.size(); ++i)
        checkArgument(call.args[i], built ? &meant[i] : nullptr, static_cast<int>(i));

    RecordingSink sink;
    browser::ClientV8ExtensionHandler dispatcher(sink);
    const BridgeAnswer answer = dispatcher.execute(call.name, call.args);
    if (!commands::findFunction(call.name))
        FUZZ_CHECK(sink.received.isEmpty() && answer.kind == BridgeAnswer::Kind::Undefined && !answer.handled,
                   "an unknown function did something");
    for (const browser::ScriptCommand& command : sink.received)
        checkCommand(command, call);
    checkAnswer(answer);
    return 0;
}
