// The artwork the windows and menus are built from: every picture at the size and with the
// looks its window cuts it into, the menu bitmaps as valid 24-bit BMP files of 16 x 16 where
// the programs look for them (built and installed), and a generator that draws the same bytes
// on every run.
#include "assets/Artwork.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>

namespace {

struct Picture
{
    const char* name;
    int number;
    int lookWidth;
    int height;
    int looks;
    bool opaque;
};

void PrintTo(const Picture& picture, std::ostream* os)
{
    *os << picture.number;
}

// What the windows cut the pictures into; a picture drawn at another size or with another
// number of looks shows stretched or cut in the wrong place.
const Picture kPictures[] = {
    { "applicationIcon", 128, 256, 256, 1, false }, { "headerBand", 149, 1280, 90, 1, true },
    { "servicesPage", 150, 102, 90, 4, false },     { "coursesPage", 151, 102, 90, 4, false },
    { "softwarePage", 152, 102, 90, 4, false },     { "close", 155, 11, 15, 3, false },
    { "minimise", 156, 11, 15, 3, false },          { "menu", 157, 10, 15, 3, false },
    { "maximise", 159, 11, 15, 3, false },          { "popupClose", 170, 13, 13, 3, false },
    { "overlayClose", 172, 29, 26, 3, false },      { "popupHeader", 173, 812, 45, 1, true },
    { "messageIcon", 174, 22, 19, 1, false },       { "noticeIcon", 175, 30, 28, 1, false },
    { "smallWindowIcon", 178, 20, 20, 1, false },   { "smallMaximise", 179, 13, 12, 3, false },
    { "restore", 180, 12, 15, 3, false },           { "userCentrePage", 181, 102, 90, 4, false },
    { "exchangePage", 183, 102, 90, 4, false },     { "laterButton", 131, 104, 28, 4, false },
    { "updateLogo", 132, 30, 28, 1, false },        { "updateTitleBand", 133, 511, 44, 1, true },
    { "quitButton", 134, 104, 28, 4, false },       { "updateNowButton", 135, 104, 28, 4, false },
    { "updateClose", 137, 24, 24, 3, false },       { "updateBody", 138, 506, 254, 1, true },
    { "refreshCoins", 147, 11, 11, 3, false },      { "newsBackground", 168, 315, 212, 1, true },
    { "newsPrevious", 169, 14, 12, 3, false },      { "newsNext", 171, 14, 12, 3, false },
    { "vipLevel0", 187, 21, 12, 3, false },         { "vipLevel1", 188, 21, 12, 3, false },
    { "vipLevel2", 189, 21, 12, 3, false },         { "vipLevel3", 190, 21, 12, 3, false },
};

class CompiledPicture : public ::testing::TestWithParam<Picture>
{
};

TEST_P(CompiledPicture, HasTheDeclaredSizeAndDistinctVisibleLooks)
{
    const Picture& p = GetParam();
    const QImage image = QImage(assets::Artwork::path(p.number)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), p.lookWidth * p.looks);
    ASSERT_EQ(image.height(), p.height);
    EXPECT_EQ(QImage(assets::Artwork::path(p.number)).hasAlphaChannel(), !p.opaque);

    QSet<QByteArray> seen;
    for (int look = 0; look < p.looks; ++look) {
        SCOPED_TRACE("look " + std::to_string(look));
        const QImage cut = image.copy(look * p.lookWidth, 0, p.lookWidth, p.height);
        int solid = 0;
        for (int y = 0; y < cut.height(); ++y)
            for (int x = 0; x < cut.width(); ++x)
                solid += qAlpha(cut.pixel(x, y)) > 128 ? 1 : 0;
        // Something is drawn in every look; an opaque picture is opaque everywhere.
        EXPECT_GT(solid, 0);
        if (p.opaque) {
            EXPECT_EQ(solid, cut.width() * cut.height());
        }
        const QByteArray bytes(reinterpret_cast<const char*>(cut.constBits()), static_cast<int>(cut.sizeInBytes()));
        EXPECT_FALSE(seen.contains(bytes)) << "the look repeats an earlier one";
        seen.insert(bytes);
    }
    // The normal look of a button lets its parent show at the corner.
    if (p.looks > 1) {
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CompiledPicture, ::testing::ValuesIn(kPictures),
                         [](const ::testing::TestParamInfo<Picture>& row) { return std::string(row.param.name); });

TEST(CompiledArtwork, HoldsExactlyThePicturesListed)
{
    assets::Artwork::ensureRegistered();
    QSet<QString> compiled;
    for (const QString& file : QDir(QStringLiteral(":/png")).entryList(QDir::Files))
        compiled.insert(file);
    QSet<QString> listed;
    for (const Picture& p : kPictures)
        listed.insert(QString::number(p.number) + QStringLiteral(".png"));
    EXPECT_EQ(compiled, listed);
}

// --- Menu bitmaps -----------------------------------------------------------------------------

const char* const kMenuBitmaps[] = { "4-0", "4-1", "4-2", "4-3", "4-4", "0-1", "0-2", "0-3", "0-4", "0-5", "0-6" };

const int kBmpHeaderSize = 14 + 40;
const int kMenuBitmapBytes = kBmpHeaderSize + 16 * 16 * 3;

uint32_t littleEndian(const QByteArray& data, int offset, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(data.at(offset + i));
    return value;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks one menu bitmap by its header fields, as a BMP reader of another toolkit sees them,
// and by decoding it. Returns the bytes.
QByteArray expectMenuBitmap(const QString& path)
{
    SCOPED_TRACE(path.toStdString());
    const QByteArray data = readFile(path);
    EXPECT_EQ(data.size(), kMenuBitmapBytes);
    if (data.size() != kMenuBitmapBytes)
        return data;
    EXPECT_EQ(data.left(2), QByteArray("BM"));
    EXPECT_EQ(littleEndian(data, 2, 4), static_cast<uint32_t>(kMenuBitmapBytes)); // file size
    EXPECT_EQ(littleEndian(data, 10, 4), static_cast<uint32_t>(kBmpHeaderSize)); // pixel data offset
    EXPECT_EQ(littleEndian(data, 14, 4), 40u); // BITMAPINFOHEADER
    EXPECT_EQ(littleEndian(data, 18, 4), 16u); // width
    EXPECT_EQ(littleEndian(data, 22, 4), 16u); // height, bottom-up
    EXPECT_EQ(littleEndian(data, 26, 2), 1u); // planes
    EXPECT_EQ(littleEndian(data, 28, 2), 24u); // bits per pixel
    EXPECT_EQ(littleEndian(data, 30, 4), 0u); // uncompressed

    QImage image;
    EXPECT_TRUE(image.loadFromData(data, "BMP"));
    EXPECT_EQ(image.size(), QSize(16, 16));
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += qGray(image.pixel(x, y)) < 200 ? 1 : 0;
    EXPECT_GE(inked, 16) << "hardly anything drawn";
    return data;
}

TEST(MenuBitmaps, AreSixteenSquare24BitBmpFilesBesideTheProgramsOfTheBuildTree)
{
    QSet<QByteArray> distinct;
    for (const char* name : kMenuBitmaps) {
        const QString file = QLatin1String(name) + QStringLiteral(".bmp");
        const QByteArray drawn = expectMenuBitmap(QStringLiteral(KAVREN_BINARY_DIR "/assets/AppIcon/menu/") + file);
        const QByteArray copy = readFile(QStringLiteral(KAVREN_BINARY_DIR "/apps/AppIcon/menu/") + file);
        EXPECT_EQ(copy, drawn) << name << ": the programs of the build tree see another bitmap";
        distinct.insert(drawn);
    }
    // Eleven items, three of which appear in both menus with the same icon.
    EXPECT_EQ(distinct.size(), 8);
}

TEST(MenuBitmaps, InstallToAppIconBesideTheProgramsWithTheAccountPictures)
{
    QTemporaryDir prefix;
    ASSERT_TRUE(prefix.isValid());
    QProcess install;
    install.start(QStringLiteral(KAVREN_CMAKE_COMMAND),
                  { QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + prefix.path(), QStringLiteral("-P"),
                    QStringLiteral(KAVREN_BINARY_DIR "/assets/cmake_install.cmake") });
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
    for (const char* name : kMenuBitmaps) {
        const QString file = QLatin1String(name) + QStringLiteral(".bmp");
        // The programs install to the top of the prefix; the bitmaps below them.
        EXPECT_EQ(readFile(prefix.filePath(QStringLiteral("AppIcon/menu/") + file)),
                  readFile(QStringLiteral(KAVREN_BINARY_DIR "/assets/AppIcon/menu/") + file))
            << name;
    }
    for (const char* name : { "gold.png", "头像.png" }) {
        const QString file = QStringLiteral("AppIcon/账户/") + QString::fromUtf8(name);
        EXPECT_EQ(readFile(prefix.filePath(file)), readFile(QStringLiteral(KAVREN_BINARY_DIR "/assets/") + file))
            << name;
    }
}

// The user panel's pictures: files beside the programs (build tree and install), at the size
// the panel draws them, with something drawn and transparent corners.
TEST(AccountPictures, AreBesideTheProgramsAtTheirSize)
{
    const struct
    {
        const char* name;
        QSize size;
    } pictures[] = { { "gold.png", QSize(12, 14) }, { "头像.png", QSize(64, 64) } };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.name);
        const QString file = QStringLiteral("AppIcon/账户/") + QString::fromUtf8(picture.name);
        const QImage image(QStringLiteral(KAVREN_BINARY_DIR "/apps/") + file);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), picture.size);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_GT(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 200);
        EXPECT_EQ(readFile(QStringLiteral(KAVREN_BINARY_DIR "/apps/") + file),
                  readFile(QStringLiteral(KAVREN_BINARY_DIR "/assets/") + file));
    }
}

// --- The generator ----------------------------------------------------------------------------

bool runGenerator(const QStringList& arguments)
{
    QProcess generator;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    generator.setProcessEnvironment(environment);
    generator.start(QStringLiteral(KAVREN_ARTWORK_GENERATOR), arguments);
    return generator.waitForFinished(120000) && generator.exitStatus() == QProcess::NormalExit
        && generator.exitCode() == 0;
}

// Every file below `dir`, relative path -> bytes.
QMap<QString, QByteArray> filesBelow(const QString& dir)
{
    QMap<QString, QByteArray> files;
    const QDir root(dir);
    for (const QString& sub : { QStringLiteral("png"), QStringLiteral("menu") }) {
        for (const QString& name : QDir(root.filePath(sub)).entryList(QDir::Files))
            files.insert(sub + QLatin1Char('/') + name, readFile(root.filePath(sub + QLatin1Char('/') + name)));
    }
    return files;
}

TEST(ArtworkGenerator, DrawsTheSameBytesOnEveryRun)
{
    QTemporaryDir first;
    QTemporaryDir second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    for (const QTemporaryDir* dir : { &first, &second }) {
        ASSERT_TRUE(runGenerator({ dir->path() }));
        ASSERT_TRUE(runGenerator({ QStringLiteral("--menu"), dir->filePath(QStringLiteral("menu")) }));
    }
    const QMap<QString, QByteArray> a = filesBelow(first.path());
    const QMap<QString, QByteArray> b = filesBelow(second.path());
    EXPECT_EQ(a.size(), static_cast<int>(std::size(kPictures) + std::size(kMenuBitmaps)));
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        EXPECT_EQ(it.value(), b.value(it.key())) << it.key().toStdString() << " differs between runs";
    // And the build compiled in what the generator draws now.
    for (const Picture& p : kPictures) {
        const QString key = QStringLiteral("png/%1.png").arg(p.number);
        EXPECT_EQ(readFile(assets::Artwork::path(p.number)), a.value(key)) << key.toStdString();
    }
}

} // namespace
