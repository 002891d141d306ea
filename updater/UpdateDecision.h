#pragma once

#include <QString>

namespace session {
struct UpdateCheckAnswer;
}

namespace updater {

// What the service's answer to the update check means for this updater.
class UpdateDecision
{
public:
    enum class Offer {
        None, // the shell is started
        Optional, // the update dialog, with 稍后再说
        Forced, // the update dialog, with 关闭取消 only
    };

    // True when `other` is a newer dotted version than `base`: up to ten parts each, compared
    // as the leading integers of the parts (missing parts count as 0), so 2.1.10 is newer than
    // 2.1.9 and 2.1.2.0 is the same as 2.1.2. An empty text on either side: false.
    static bool versionGreater(const QString& base, const QString& other);

    // A lowest allowed version above ours forces the update; a current version above ours
    // offers it.
    static Offer offerFor(const QString& ownVersion, const session::UpdateCheckAnswer& answer);
};

} // namespace updater
