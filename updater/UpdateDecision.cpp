#include "updater/UpdateDecision.h"

#include "session/UpdateCheckAnswer.h"

#include <QStringList>

#include <array>
#include <cstdlib>

namespace updater {

namespace {

constexpr int kMaxParts = 10;

// The parts of a version as the C library's atoi reads them: leading blanks and a sign, then
// the digits up to the first other character; a part without digits is 0.
std::array<long long, kMaxParts> partsOf(const QString& version)
{
    std::array<long long, kMaxParts> parts {};
    const QStringList texts = version.split(QLatin1Char('.'));
    for (int i = 0; i < kMaxParts && i < texts.size(); ++i)
        parts[static_cast<size_t>(i)] = std::atoll(texts.at(i).toLatin1().constData());
    return parts;
}

} // namespace

bool UpdateDecision::versionGreater(const QString& base, const QString& other)
{
    if (base.isEmpty() || other.isEmpty())
        return false;
    const auto ours = partsOf(base);
    const auto theirs = partsOf(other);
    for (int i = 0; i < kMaxParts; ++i) {
        if (theirs[static_cast<size_t>(i)] != ours[static_cast<size_t>(i)])
            return theirs[static_cast<size_t>(i)] > ours[static_cast<size_t>(i)];
    }
    return false;
}

UpdateDecision::Offer UpdateDecision::offerFor(const QString& ownVersion, const session::UpdateCheckAnswer& answer)
{
    if (versionGreater(ownVersion, answer.lowestVersion))
        return Offer::Forced;
    if (versionGreater(ownVersion, answer.version))
        return Offer::Optional;
    return Offer::None;
}

} // namespace updater
