/*
 * Builds the skin's fonts: a family list falling back from 微软雅黑 to CJK sans faces, sized in pixels
 * per em, or sized so the first face's ascent plus descent matches a wanted cell height.
 */
#include "widgets/SkinFont.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace widgets {

namespace {

// Ascent plus descent of the named face in em (its Windows metrics: 2163 + 540 of 2048 units).
constexpr double kCellPerEm = 2703.0 / 2048.0;

} // namespace

QFont SkinFont::withPixelSize(int pixelSize, int weight)
{
    QFont font;
    font.setFamilies({ QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                       QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                       QStringLiteral("WenQuanYi Micro Hei") });
    font.setStyleHint(QFont::SansSerif);
    // Sizes below one pixel are raised to one.
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QFont SkinFont::withCellHeight(int cellHeight, int weight)
{
    // A 20-pixel cell gives 20 / 1.3198 ≈ 15.15, rounded to 15 pixels per em.
    return withPixelSize(static_cast<int>(std::lround(cellHeight / kCellPerEm)), weight);
}

QFont SkinFont::songWithCellHeight(int cellHeight, int weight)
{
    QFont font = withCellHeight(cellHeight, weight);
    QStringList families { QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC") };
    // The serif faces go first, the sans list after them as fallback.
    families.append(font.families());
    font.setFamilies(families);
    return font;
}

} // namespace widgets
