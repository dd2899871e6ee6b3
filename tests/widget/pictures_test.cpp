// The two built-in pictures as committed: their JPEG framing (the decoders
// and the stored layout rely on baseline 8-bit 4:2:0 files of a fixed size)
// and the marks that the cover's labels are placed against.
#include "app/core/layout.h"
#include "assets/assets.h"
#include "assets/cover_styles.h"
#include "base/entry_ids.h"
#include "cover/core/picbox_settings.h"

#include <QColor>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

QByteArray readAsset(const char* name)
{
    QFile file(QStringLiteral(COVER_SOURCE_DIR "/assets/pictures/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// What the frame header (SOFn) of a JPEG says.
struct Frame {
    int sofMarker = -1; // 0xC0 baseline, 0xC2 progressive, ...
    int sofCount = 0;
    int precision = 0, width = 0, height = 0;
    std::vector<int> sampling; // per component, 0xHV
};

// Walks the marker segments from SOI up to the first scan. Returns false on
// a malformed marker structure.
bool readFrame(const QByteArray& bytes, Frame& frame)
{
    auto at = [&](qsizetype i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return false;
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size()) {
        if (at(pos) != 0xFF)
            return false;
        const int marker = at(pos + 1);
        const int length = at(pos + 2) << 8 | at(pos + 3);
        if (length < 2 || pos + 2 + length > bytes.size())
            return false;
        const qsizetype body = pos + 4;
        const bool isSof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isSof) {
            ++frame.sofCount;
            frame.sofMarker = marker;
            if (length < 8)
                return false;
            frame.precision = at(body);
            frame.height = at(body + 1) << 8 | at(body + 2);
            frame.width = at(body + 3) << 8 | at(body + 4);
            const int components = at(body + 5);
            if (length < 8 + 3 * components)
                return false;
            for (int c = 0; c < components; ++c)
                frame.sampling.push_back(at(body + 6 + 3 * c + 1));
        }
        if (marker == 0xDA) // start of scan: the frame is known by now
            return true;
        pos += 2 + length;
    }
    return false;
}

// Mean colour of the 5x5 square around x, y; averaging keeps the paper grain
// and the JPEG noise out of the comparison.
QColor meanAround(const QImage& image, int x, int y)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
                continue;
            const QRgb c = image.pixel(px, py);
            r += qRed(c), g += qGreen(c), b += qBlue(c), ++n;
        }
    return n ? QColor(r / n, g / n, b / n) : QColor();
}

struct Mark {
    const char* what;
    int x, y; // where to look (mean of the 5x5 square around it)
    int r, g, b; // the colour the mark should have there
    int tolerance;
};

QImage decodeAsset(const char* name)
{
    QImage image;
    image.loadFromData(readAsset(name), "JPEG");
    return image.convertToFormat(QImage::Format_RGB32);
}

void expectMarks(const QImage& image, const std::vector<Mark>& marks)
{
    for (const Mark& m : marks) {
        // A one-pixel line is read as it is, not averaged with its neighbours.
        const bool line = m.x <= 1 || m.y == image.height() - 1;
        const QColor have = line ? QColor(image.pixel(m.x, m.y)) : meanAround(image, m.x, m.y);
        EXPECT_LE(std::abs(have.red() - m.r), m.tolerance) << m.what << ": have R " << have.red() << ", want " << m.r;
        EXPECT_LE(std::abs(have.green() - m.g), m.tolerance)
            << m.what << ": have G " << have.green() << ", want " << m.g;
        EXPECT_LE(std::abs(have.blue() - m.b), m.tolerance) << m.what << ": have B " << have.blue() << ", want " << m.b;
    }
}

struct FramingCase {
    const char* file;
    int width, height;
};

class BuiltInPictureFraming : public testing::TestWithParam<FramingCase> { };

TEST_P(BuiltInPictureFraming, IsBaselineEightBitYCbCr420OfItsSize)
{
    const FramingCase& c = GetParam();
    const QByteArray bytes = readAsset(c.file);
    ASSERT_FALSE(bytes.isEmpty()) << c.file << " is missing";
    Frame frame;
    ASSERT_TRUE(readFrame(bytes, frame)) << c.file << ": malformed marker structure";
    EXPECT_EQ(frame.sofCount, 1);
    EXPECT_EQ(frame.sofMarker, 0xC0) << "have SOF marker 0x" << std::hex << frame.sofMarker << ", want baseline 0xC0";
    EXPECT_EQ(frame.precision, 8);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    ASSERT_EQ(frame.sampling.size(), 3u) << "want three components (YCbCr)";
    EXPECT_EQ(frame.sampling[0], 0x22) << "luma sampling, want 2x2";
    EXPECT_EQ(frame.sampling[1], 0x11);
    EXPECT_EQ(frame.sampling[2], 0x11);

    const QImage image = decodeAsset(c.file);
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
}

INSTANTIATE_TEST_SUITE_P(Assets, BuiltInPictureFraming,
                         testing::Values(FramingCase{"cover_template.jpg", 553, 811},
                                         FramingCase{"cover_template-shuxue.jpg", 553, 811},
                                         FramingCase{"cover_template-yingyu.jpg", 553, 811},
                                         FramingCase{"cover_template-wuli.jpg", 553, 811},
                                         FramingCase{"cover_template-huaxue.jpg", 553, 811},
                                         FramingCase{"cover_template-lishi.jpg", 553, 811},
                                         FramingCase{"illustration.jpg", 750, 524}));

// The program's table of styles: the order the menu offers, the names a
// user may type, the page's data, and pictures that are the committed files.
TEST(CoverStyles, NamedInOrderFoundByNameOrPinyinAndCarryTheirPictures)
{
    const auto styles = assets::coverStyles();
    std::vector<std::string> names;
    for (const auto& style : styles)
        names.push_back(style.name);
    EXPECT_EQ(names, (std::vector<std::string>{"语文", "数学", "英语", "物理", "化学", "历史"}));
    EXPECT_EQ(assets::coverStyleNames(), "语文, 数学, 英语, 物理, 化学, 历史");

    const std::pair<const char*, std::optional<std::size_t>> lookups[] = {
        {"语文", 0},
        {"数学", 1},
        {"shuxue", 1},
        {"ShuXue", 1},
        {"LISHI", 5},
        {"", std::nullopt},
        {"数", std::nullopt},
        {"shuxue ", std::nullopt},
        {"语文语文", std::nullopt},
        {"geography", std::nullopt},
    };
    for (const auto& [name, want] : lookups)
        EXPECT_EQ(assets::findCoverStyle(name), want) << "\"" << name << "\"";

    EXPECT_EQ(
        assets::coverStylesJson(),
        R"([{"name":"语文","pinyin":"YUWEN","swatch":"#fcc805"},{"name":"数学","pinyin":"SHUXUE","swatch":"#3484d6"},)"
        R"({"name":"英语","pinyin":"YINGYU","swatch":"#e85458"},{"name":"物理","pinyin":"WULI","swatch":"#7a5cc4"},)"
        R"({"name":"化学","pinyin":"HUAXUE","swatch":"#1ca48c"},{"name":"历史","pinyin":"LISHI","swatch":"#b25c30"}])");

    for (const auto& style : styles) {
        std::string file = "cover_template";
        if (&style != &styles[0]) {
            file += '-';
            for (const char* c = style.pinyin; *c; ++c)
                file += static_cast<char>(*c - 'A' + 'a');
        }
        const auto same = [](base::ByteView carried, const QByteArray& committed) {
            return !committed.isEmpty() && carried.size() == static_cast<std::size_t>(committed.size())
                && std::memcmp(carried.data(), committed.constData(), carried.size()) == 0;
        };
        EXPECT_TRUE(same(style.picture, readAsset((file + ".jpg").c_str()))) << file;
        EXPECT_TRUE(same(style.pictureAt2x, readAsset((file + "@2x.jpg").c_str()))) << file;
    }
    // 语文's picture is the stored layout's own: the window starts in it.
    const auto parsed = app::core::parseStoredLayout(assets::storedLayout());
    ASSERT_TRUE(parsed.layout);
    const app::core::LayoutEntry* canvas = parsed.layout->find(base::entry::PicBox1);
    ASSERT_TRUE(canvas);
    cover::core::PicBoxSettings stored;
    ASSERT_EQ(cover::core::PicBoxSettings::read(canvas->settings, stored), base::RecordError::None);
    EXPECT_TRUE(
        std::equal(stored.picture.begin(), stored.picture.end(), styles[0].picture.begin(), styles[0].picture.end()));
}

TEST(CoverTemplate, MarksHaveTheirColoursWhereTheLabelsExpectThem)
{
    const QImage image = decodeAsset("cover_template.jpg");
    ASSERT_EQ(image.size(), QSize(553, 811));
    expectMarks(image,
                {
                    {"band top, between the letters Y and U", 80, 3, 252, 200, 5, 10},
                    {"band top, right", 450, 3, 252, 200, 5, 12},
                    {"pale yellow at y 200", 60, 200, 249, 237, 197, 10},
                    {"white below the band", 60, 246, 245, 244, 250, 6},
                    {"rounded box fill", 90, 50, 234, 229, 225, 6},
                    {"rounded box, left end", 25, 50, 234, 229, 225, 8},
                    {"disc centre", 414, 181, 163, 129, 82, 6},
                    {"disc, left", 398, 181, 163, 129, 82, 10},
                    {"bar, left", 132, 228, 163, 129, 82, 8},
                    {"bar, middle", 282, 228, 163, 129, 82, 6},
                    {"bar, right", 432, 228, 163, 129, 82, 8},
                    {"editors' block area", 300, 307, 245, 244, 250, 6},
                    {"body under the illustration frame", 276, 580, 245, 244, 250, 6},
                    {"body near the bottom", 500, 800, 245, 244, 250, 6},
                    {"left edge column 0", 0, 400, 170, 170, 175, 12},
                    {"left edge column 1", 1, 600, 170, 170, 175, 12},
                    {"bottom edge row", 300, 810, 135, 135, 137, 12},
                });
}

TEST(CoverTemplate, MarksEndWhereTheirCoordinatesSay)
{
    const QImage image = decodeAsset("cover_template.jpg");
    ASSERT_EQ(image.size(), QSize(553, 811));
    // Just outside the disc, the bar and the box lies the band or the paper.
    auto brown = [&](int x, int y) {
        const QColor c = meanAround(image, x, y);
        return std::abs(c.red() - 163) < 20 && std::abs(c.green() - 129) < 20 && std::abs(c.blue() - 82) < 20;
    };
    EXPECT_TRUE(brown(414, 165));
    EXPECT_TRUE(brown(414, 198));
    EXPECT_FALSE(brown(414, 155)) << "disc reaches above y 160";
    EXPECT_FALSE(brown(441, 181)) << "disc reaches right of x 436";
    EXPECT_FALSE(brown(122, 228)) << "bar reaches left of x 127";
    EXPECT_FALSE(brown(443, 228)) << "bar reaches right of x 437";
    EXPECT_FALSE(brown(282, 212)) << "bar reaches above y 217";
    EXPECT_FALSE(brown(282, 246)) << "bar reaches below y 240";
    // The box's outline is brown and darker than the fill, on all four sides.
    for (const QPoint p : {QPoint(90, 31), QPoint(90, 70), QPoint(17, 50), QPoint(165, 50)}) {
        const QColor c = image.pixel(p);
        EXPECT_LT(c.lightness(), 215) << "box outline at " << p.x() << "," << p.y();
        EXPECT_GT(c.red(), c.blue() + 20) << "box outline at " << p.x() << "," << p.y() << " is not brown";
    }
}

TEST(Illustration, SkyBirdWillowAndWatermarkLieWhereTheLabelsExpectThem)
{
    const QImage image = decodeAsset("illustration.jpg");
    ASSERT_EQ(image.size(), QSize(750, 524));
    expectMarks(image,
                {
                    {"sky, top left", 4, 4, 238, 238, 238, 5},
                    {"sky, bottom left", 40, 518, 253, 253, 253, 5},
                    {"sky, bottom middle", 300, 518, 253, 253, 253, 5},
                });

    // Outside the bird's box (x 110-442, y 165-307) and left of the willow,
    // the sky is plain. Means over 5x5 squares even out the JPEG's ringing
    // next to the bird's edges.
    int strayPixels = 0, blue = 0, black = 0, buff = 0;
    for (int y = 0; y < 524; ++y) {
        const QColor sky = meanAround(image, 2, y);
        for (int x = 0; x < 560; ++x) {
            const QColor c = image.pixel(x, y);
            const bool inBird = x >= 110 && x <= 442 && y >= 165 && y <= 307;
            // The 5x5 mean reaches two pixels out: check only squares that lie
            // wholly outside the box.
            const bool nearBird = x >= 108 && x <= 444 && y >= 163 && y <= 309;
            if (!nearBird) {
                const QColor m = meanAround(image, x, y);
                const int diff =
                    std::abs(m.red() - sky.red()) + std::abs(m.green() - sky.green()) + std::abs(m.blue() - sky.blue());
                if (diff > 8 && strayPixels++ < 5)
                    ADD_FAILURE() << "not sky at " << x << "," << y << ": have " << m.red() << "," << m.green() << ","
                                  << m.blue() << ", want about " << sky.red() << "," << sky.green() << ","
                                  << sky.blue();
                continue;
            }
            if (!inBird)
                continue;
            blue += c.blue() > c.red() + 30 && c.lightness() < 200;
            black += c.red() < 50 && c.green() < 50 && c.blue() < 50;
            buff += c.red() > c.blue() + 25 && c.red() > 150;
        }
    }
    EXPECT_EQ(strayPixels, 0) << "something other than sky outside the bird's box";
    EXPECT_GT(blue, 4000) << "blue-grey wings and tail";
    EXPECT_GT(black, 100) << "black cap";
    EXPECT_GT(buff, 2000) << "buff-brown body";

    // Willow: yellow-green leaves from the top edge to the bottom edge on the
    // right, none left of x 570.
    auto leafy = [](QColor c) { return c.green() > c.blue() + 40 && c.green() >= c.red(); };
    int leavesTop = 0, leavesBottom = 0, leavesLeft = 0;
    for (int y = 0; y < 524; ++y)
        for (int x = 0; x < 750; ++x) {
            const QColor c = image.pixel(x, y);
            if (!leafy(c))
                continue;
            leavesLeft += x < 570;
            leavesTop += x >= 570 && y < 60;
            leavesBottom += x >= 570 && y >= 460 && !(x >= 632 && x <= 728 && y >= 467 && y <= 501);
        }
    EXPECT_EQ(leavesLeft, 0);
    EXPECT_GT(leavesTop, 500);
    EXPECT_GT(leavesBottom, 200);

    // Watermark: a pink swoosh (no willow leaf is pink) and some text; the
    // region is not plain sky.
    int pink = 0, grey = 0;
    for (int y = 467; y <= 501; ++y)
        for (int x = 632; x <= 728; ++x) {
            const QColor c = image.pixel(x, y);
            pink += c.red() > c.green() + 40 && c.red() > 180;
            grey += std::abs(c.red() - c.blue()) < 12 && c.lightness() < 200;
        }
    EXPECT_GT(pink, 80) << "pink swoosh";
    EXPECT_GT(grey, 60) << "watermark text";
}

} // namespace
