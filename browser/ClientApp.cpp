/*
 * Builds the script text injected into every frame: a loader that defines window.__kavrenBridge
 * over prompt() messages and the window functions named in the command table, followed by the app
 * and pm extension texts with their native declarations rewritten into bridge calls. commandTable
 * and windowFunctions split the table by where each function is declared; generateExtension writes
 * an extension text and bindNativeFunctions rewrites it; loaderScript joins everything and install
 * registers it on a profile.
 */
#include "browser/ClientApp.h"

#include "browser/ScriptCommandTable.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QVariantList>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace browser {

QList<ExtensionEntry> ClientApp::commandTable()
{
    QList<ExtensionEntry> entries;
    for (const commands::NativeFunction& f : commands::nativeFunctions()) {
        // Script name and native name are both the table's name, so each generated wrapper calls a
        // native function of its own name.
        if (f.declared == commands::Declared::PmExtension)
            entries.append(ExtensionEntry { QString::fromLatin1(f.name), QString::fromLatin1(f.name),
                                            QString::fromLatin1(f.parameters) });
    }
    return entries;
}

QStringList ClientApp::windowFunctions()
{
    QStringList names;
    for (const commands::NativeFunction& f : commands::nativeFunctions()) {
        if (f.declared == commands::Declared::WindowFunction)
            names.append(QString::fromLatin1(f.name));
    }
    return names;
}

QString ClientApp::appExtensionSource()
{
    return QStringLiteral("var app;if (!app)    app = {};(function() {    app.GetId = function() {        native "
                          "function GetId();        return GetId();    };})();");
}

// Example: object "pm" with entry name F and parameters "a,b" gives "pm.F = function(a,b) { native
// function F(); return F(a,b); };" inside one wrapping function; the parameter list is pasted in
// as it stands.
QString ClientApp::generateExtension(const QString& objectName, const QList<ExtensionEntry>& entries)
{
    const QString& n = objectName;
    QString source = QLatin1String("var ") + n + QLatin1String(";if (!") + n + QLatin1String(")    ") + n
        + QLatin1String("= {};(function() {");
    for (const ExtensionEntry& e : entries) {
        source += QLatin1String("    ") + n + QLatin1Char('.') + e.name + QLatin1String(" = function(") + e.parameters
            + QLatin1String(") {        native function ") + e.nativeName + QLatin1String("();        return ")
            + e.nativeName + QLatin1Char('(') + e.parameters + QLatin1String(");    };");
    }
    source += QLatin1String("})();");
    return source;
}

QString ClientApp::pmExtensionSource()
{
    return generateExtension(QStringLiteral("pm"), commandTable());
}

QString ClientApp::bridgeMarker()
{
    return QStringLiteral("\x01kavren-bridge\x01");
}

QString ClientApp::bindNativeFunctions(const QString& extensionSource)
{
    // Only declarations with empty parentheses match. A matched F becomes a function F() that
    // forwards its own arguments object under the name F, so F(a,b) in the extension text reaches
    // the bridge with both arguments.
    static const QRegularExpression declaration(QStringLiteral(R"(native function (\w+)\(\);)"));
    QString bound = extensionSource;
    bound.replace(declaration, QStringLiteral(R"(function \1() { return window.__kavrenBridge("\1", arguments); })"));
    return bound;
}

QString ClientApp::loaderScript()
{
    // Encoding a one-element array and cutting off the brackets yields the marker as a quoted,
    // escaped JSON string: ["x"] becomes "x".
    QString marker
        = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList { bridgeMarker() }).toJson(QJsonDocument::Compact));
    marker = marker.mid(1, marker.size() - 2); // a JSON string is a valid script string literal
    // The window function names as a JSON array literal, on which the script calls forEach.
    const QString windowNames
        = QString::fromUtf8(QJsonDocument::fromVariant(QVariant(windowFunctions())).toJson(QJsonDocument::Compact));
    // In the loader a body longer than kBridgeChunkSize goes out in parts and only the reply to
    // the last part is read: 20000 characters travel as 8000 'P', 8000 'P' and 4000 'E'. Only a
    // reply that parses as a tagged string or integer reaches the page; anything else gives
    // undefined. The extension texts follow the loader.
    return QLatin1String(R"JS((function () {
  'use strict';
  if (window.__kavrenBridge) return;
  // Our own reference, taken before any page script runs: a page that replaces
  // window.prompt cannot break the bridge, and its own prompt() keeps the normal box.
  var nativePrompt = window.prompt;
  var marker = )JS")
        + marker + QLatin1String(R"JS(;
  var chunkSize = )JS")
        + QString::number(kBridgeChunkSize) + QLatin1String(R"JS(;
  function tag(v) {
    if (v === undefined) return {t: 'u'};
    if (v === null) return {t: 'l'};
    switch (typeof v) {
      case 'string': return {t: 's', v: v};
      case 'number': return {t: 'n', v: isFinite(v) ? v : null};
      case 'boolean': return {t: 'b', v: v};
      default: return {t: 'o'};
    }
  }
  function call(name, args) {
    var tagged = [];
    for (var i = 0; i < args.length; ++i) tagged.push(tag(args[i]));
    var body = JSON.stringify({n: name, a: tagged});
    var reply;
    try {
      if (body.length <= chunkSize) {
        reply = nativePrompt.call(window, marker + 'C' + body, '');
      } else {
        // The engine cuts dialog texts at about 10 KB: longer calls travel in parts.
        for (var at = 0; at < body.length;) {
          var end = Math.min(at + chunkSize, body.length);
          var code = body.charCodeAt(end - 1);
          if (end < body.length && code >= 0xD800 && code <= 0xDBFF) --end; // keep surrogate pairs whole
          reply = nativePrompt.call(window, marker + (end < body.length ? 'P' : 'E') + body.substring(at, end), '');
          at = end;
        }
      }
    } catch (e) {
      return undefined;
    }
    if (typeof reply !== 'string' || reply === '') return undefined;
    try {
      var answer = JSON.parse(reply);
      if (answer.t === 's' || answer.t === 'i') return answer.v;
    } catch (e) {}
    return undefined;
  }
  Object.defineProperty(window, '__kavrenBridge', {value: call});
  )JS") + windowNames
        + QLatin1String(R"JS(.forEach(function (name) {
    window[name] = function () { return call(name, arguments); };
  });
})();
)JS") + bindNativeFunctions(appExtensionSource())
        + QLatin1Char('\n') + bindNativeFunctions(pmExtensionSource()) + QLatin1Char('\n');
}

void ClientApp::install(QWebEngineProfile& profile)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("kavren-bridge"));
    script.setSourceCode(loaderScript());
    // At document creation in the main world, so the bridge and window functions exist before any
    // page script and are visible to it; subframes get them too.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile.scripts()->insert(script);
}

} // namespace browser
