// The pure rules of the image button: cutting strips into looks, premultiplying alpha, choosing
// the look for a state, and the label text.
#include "widgets/ImageStrip.h"
#include "widgets/CTraButton.h"

#include "Printers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using widgets::CTraButton;
using widgets::ImageStrip;
using widgets::StateImages;

// The colour a test strip carries in look region `look` of load `load`: every region differs,
// so a look cut from the wrong place shows the wrong colour.
QRgb regionColour(int load, int look)
{
    // Load and look move red and green in fixed steps, so every region gets its own colour: load
    // 1, look 2 gives (100, 130, 200).
    return qRgb(40 + 60 * load, 30 + 50 * look, 200);
}

QImage testStrip(int load, int width, int height, int regionWidth)
{
    // RGB32 has no alpha, so prepared() leaves these pixels as they are and the colours read back
    // exactly.
    QImage strip(width, height, QImage::Format_RGB32);
    for (int x = 0; x < width; ++x) {
        // Each column takes the colour of region x / regionWidth. With width 40 and regionWidth
        // 11, columns 33 to 39 form a fourth, partial region 3.
        const QRgb colour = regionColour(load, x / regionWidth);
        for (int y = 0; y < height; ++y)
            strip.setPixel(x, y, colour);
    }
    return strip;
}

// One call's strip size and the look size given to cut(). A stateHeight of 0 means the look takes
// the strip's full height.
struct Load
{
    int width;
    int height;
    int stateWidth;
    int stateHeight;
};

// The loads are applied in order to one StateImages, so a later load overwrites only the looks it
// supplies.
struct CutCase
{
    const char* name;
    std::vector<Load> loads;
    int width; // recorded by every look
    int height;
    // Two digits give the load index and then the region. For example, "12" means region 2 of load
    // 1.
    const char* looks[4]; // "<load><look>" the look was cut from, or "-" for none
};

KAVREN_PRINT_ROW(CutCase)

class StripCutting : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(StripCutting, LooksComeFromTheirPlaceInTheStrip)
{
    const CutCase& c = GetParam();
    StateImages looks;
    for (size_t i = 0; i < c.loads.size(); ++i) {
        const Load& l = c.loads[i];
        // A look width of zero or less is still passed to cut() unchanged. Only the strip's region
        // width is clamped to 1, so testStrip never divides by zero.
        ImageStrip::cut(ImageStrip::prepared(
                            testStrip(static_cast<int>(i), l.width, l.height, l.stateWidth > 0 ? l.stateWidth : 1)),
                        l.stateWidth, l.stateHeight, looks);
    }
    // Width and height are checked for all four looks, including ones with no image, because cut()
    // records the last load's size in every look.
    for (int look = 0; look < 4; ++look) {
        SCOPED_TRACE("look " + std::to_string(look));
        const auto& state = looks[static_cast<size_t>(look)];
        EXPECT_EQ(state.width, c.width);
        EXPECT_EQ(state.height, c.height);
        const std::string expected = c.looks[look];
        if (expected == "-") {
            EXPECT_TRUE(state.image.isNull());
            continue;
        }
        ASSERT_FALSE(state.image.isNull());
        // The digits are decoded by subtracting '0', so a row supports at most ten loads and ten
        // regions.
        const int load = expected[0] - '0';
        const int region = expected[1] - '0';
        const Load& l = c.loads[static_cast<size_t>(load)];
        EXPECT_EQ(state.image.width(), l.stateWidth);
        // A zero state height falls back to the strip's height, matching the cut() rule.
        EXPECT_EQ(state.image.height(), l.stateHeight == 0 ? l.height : l.stateHeight);
        // First and last column: an offset by even one pixel shows a neighbour's colour.
        EXPECT_EQ(state.image.pixel(0, 0), regionColour(load, region));
        EXPECT_EQ(state.image.pixel(state.image.width() - 1, state.image.height() - 1), regionColour(load, region));
    }
}

// In the partLook row, 40 / 11 gives 3 whole looks and the 7 columns left over are dropped. In the
// narrower row, a 10-pixel strip holds no 11-pixel look, so no image changes but the height 20 is
// still recorded. In threeAfterFour, look 3 keeps load 0's image.
INSTANTIATE_TEST_SUITE_P(
    Table, StripCutting,
    ::testing::Values(
        CutCase { "threeLooksOf11", { { 33, 15, 11, 0 } }, 11, 15, { "00", "01", "02", "-" } },
        CutCase { "fourLooksOf104", { { 416, 28, 104, 0 } }, 104, 28, { "00", "01", "02", "03" } },
        CutCase { "fourLooksOf102x90", { { 408, 90, 102, 0 } }, 102, 90, { "00", "01", "02", "03" } },
        CutCase { "threeAfterFourKeepsOldDisabledLook",
                  { { 416, 28, 104, 0 }, { 33, 15, 11, 0 } },
                  11,
                  15,
                  { "10", "11", "12", "03" } },
        CutCase { "partLookAtTheEndIsNotALook", { { 40, 15, 11, 0 } }, 11, 15, { "00", "01", "02", "-" } },
        CutCase { "narrowerThanOneLookReplacesNothingButRecordsSize",
                  { { 33, 15, 11, 0 }, { 10, 20, 11, 0 } },
                  11,
                  20,
                  { "00", "01", "02", "-" } },
        CutCase { "givenStateHeightTakesTheTopRows", { { 33, 15, 11, 10 } }, 11, 10, { "00", "01", "02", "-" } },
        CutCase { "zeroStateWidthChangesNothing",
                  { { 33, 15, 11, 0 }, { 40, 20, 0, 0 } },
                  11,
                  15,
                  { "00", "01", "02", "-" } },
        CutCase { "negativeStateWidthChangesNothing",
                  { { 33, 15, 11, 0 }, { 40, 20, -11, 0 } },
                  11,
                  15,
                  { "00", "01", "02", "-" } }),
    [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.name); });

struct PremultiplyCase
{
    const char* name;
    bool alpha;
    int r, g, b, a;
    // Channels as stored in memory. For a premultiplied image these are value times alpha over
    // 255, not the original value.
    int er, eg, eb, ea; // the stored (premultiplied) channels
};

KAVREN_PRINT_ROW(PremultiplyCase)

class Premultiplication : public ::testing::TestWithParam<PremultiplyCase>
{
};

// Each expected value is c * a / 255 with the remainder dropped. For example, 200 * 128 / 255 =
// 100.39 gives 100, and 128 * 254 / 255 = 127.5 gives 127.
TEST_P(Premultiplication, StoresValueTimesAlphaOver255RemainderDropped)
{
    const PremultiplyCase& c = GetParam();
    QImage pixel(1, 1, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    pixel.setPixel(0, 0, qRgba(c.r, c.g, c.b, c.a));
    const QImage prepared = ImageStrip::prepared(pixel);
    // Only a strip with alpha is converted. RGB32 keeps its format, since there is nothing to
    // premultiply.
    EXPECT_EQ(prepared.format(), c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // The raw stored value, not pixel(), which would undo the premultiplication.
    const QRgb stored = reinterpret_cast<const QRgb*>(prepared.constScanLine(0))[0];
    EXPECT_EQ(qRed(stored), c.er);
    EXPECT_EQ(qGreen(stored), c.eg);
    EXPECT_EQ(qBlue(stored), c.eb);
    EXPECT_EQ(qAlpha(stored), c.ea);
}

// The remainderDropped row fixes truncation: 1 * 128 / 255 = 0.5 must give 0, where rounding would
// give 1. At alpha 255 and alpha 0 the formula yields the value itself and zero.
INSTANTIATE_TEST_SUITE_P(
    Table, Premultiplication,
    ::testing::Values(PremultiplyCase { "halfTransparent", true, 200, 100, 50, 128, 100, 50, 25, 128 },
                      PremultiplyCase { "remainderDroppedNotRounded", true, 1, 1, 1, 128, 0, 0, 0, 128 },
                      PremultiplyCase { "nearlyOpaqueTruncates", true, 255, 128, 3, 254, 254, 127, 2, 254 },
                      PremultiplyCase { "opaqueUnchanged", true, 255, 128, 7, 255, 255, 128, 7, 255 },
                      PremultiplyCase { "transparentBecomesZero", true, 255, 255, 255, 0, 0, 0, 0, 0 },
                      PremultiplyCase { "stripWithoutAlphaUnchanged", false, 200, 100, 50, 255, 200, 100, 50, 255 }),
    [](const ::testing::TestParamInfo<PremultiplyCase>& row) { return std::string(row.param.name); });

struct LookCase
{
    const char* name;
    bool disabled;
    bool down;
    bool hovering;
    bool pressed;
    CTraButton::Look look;
};

KAVREN_PRINT_ROW(LookCase)

class LookChoice : public ::testing::TestWithParam<LookCase>
{
};

// From the table, the order is disabled, then down, then hovering with the pressed flag, then
// hovering alone. Anything else gives Normal.
TEST_P(LookChoice, FirstRuleThatAppliesWins)
{
    const LookCase& c = GetParam();
    EXPECT_EQ(CTraButton::chooseLook(c.disabled, c.down, c.hovering, c.pressed), c.look);
}

// The pressed flag alone does not give Pressed, because it needs hovering too. The down state
// gives Pressed with or without hovering.
INSTANTIATE_TEST_SUITE_P(
    Table, LookChoice,
    ::testing::Values(LookCase { "idle", false, false, false, false, CTraButton::Normal },
                      LookCase { "hovering", false, false, true, false, CTraButton::Hover },
                      LookCase { "hoveringAndPressed", false, false, true, true, CTraButton::Pressed },
                      LookCase { "pressedFlagWithoutHoverIsNormal", false, false, false, true, CTraButton::Normal },
                      LookCase { "downWithoutHover", false, true, false, false, CTraButton::Pressed },
                      LookCase { "downWhileHovering", false, true, true, false, CTraButton::Pressed },
                      LookCase { "disabledBeatsDown", true, true, true, true, CTraButton::Disabled },
                      LookCase { "disabledBeatsHover", true, false, true, false, CTraButton::Disabled }),
    [](const ::testing::TestParamInfo<LookCase>& row) { return std::string(row.param.name); });

struct LabelCase
{
    const char* name;
    const char* windowText;
    const char* label;
};

KAVREN_PRINT_ROW(LabelCase)

class LabelText : public ::testing::TestWithParam<LabelCase>
{
};

// Only U+0020 is removed, wherever it stands. Other whitespace such as tab and U+3000 passes
// through, and an all-space text gives an empty label.
TEST_P(LabelText, EverySpaceCharacterRemovedAndNothingElse)
{
    const LabelCase& c = GetParam();
    EXPECT_EQ(CTraButton::labelText(QString::fromUtf8(c.windowText)), QString::fromUtf8(c.label));
}

INSTANTIATE_TEST_SUITE_P(Table, LabelText,
                         ::testing::Values(LabelCase { "spaceBetweenTwoCharacters", "确 定", "确定" },
                                           LabelCase { "onlySpacesLeaveNothing", "   ", "" },
                                           LabelCase { "empty", "", "" },
                                           LabelCase { "spacesAroundAndBetween", " 登 录  ", "登录" },
                                           LabelCase { "tabStays", "a\tb", "a\tb" },
                                           LabelCase { "ideographicSpaceStays", "全\u3000角", "全\u3000角" }),
                         [](const ::testing::TestParamInfo<LabelCase>& row) { return std::string(row.param.name); });

} // namespace
