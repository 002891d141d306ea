#pragma once

#include <QString>

namespace applib {

// The texts of the catalogue page's functions that the app library calls. Every argument is a
// single-quoted script string (platform::ScriptLiteral), so an Id or name reaches the page as
// exactly that text; errorMsg's message travels as the Base64 of its UTF-8 bytes.
class AppPageCalls
{
public:
    // What a task reports while its download does not know its size yet.
    static QString waitingPercentText() { return QStringLiteral("0% 0 k/s"); }
    static QString waitingProgressText() { return QStringLiteral("等待下载中..."); }

    // "%.1f" of the percentage.
    static QString percentText(double percent);
    // "%.1f%%  %d k/s": the percentage, two blanks, the speed in KiB a second.
    static QString progressText(double percent, qint64 kibPerSecond);

    static QString uploadsoft(const QString& id, const QString& percentText, const QString& progressText);
    static QString uploadSuccess(const QString& id);
    static QString cancelLoad(const QString& id, int loadType);
    static QString errorMsg(const QString& message);

    static QString base64Utf8(const QString& text);
};

} // namespace applib
