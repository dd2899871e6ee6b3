// The picture box: settings, painting in the three display modes, frames,
// the pictures of the cover, bytes that do not decode, icons, PNG, and GIF
// and WebP animation. Pictures are made here (Qt's writers, or byte by byte where
// Qt has no writer) so each test controls exactly what it shows.
#include "testsupport/support.h"

#include "app/form.h"
#include "cover/control.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/picture_geometry.h"
#include "cover/picboxwidget.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

static void PrintTo(const QRect& r, std::ostream* os)
{
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

using cover::PicBoxWidget;
using testsupport::grab;
using testsupport::settle;

using Props = cover::core::PicBoxSettings;

// ---- pictures ---------------------------------------------------------------

base::Bytes encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return base::Bytes(data.begin(), data.end());
}

QImage solid(int w, int h, QColor c)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(c);
    return image;
}

base::Bytes solidBmp(int w, int h, QColor c)
{
    return encode(solid(w, h, c), "BMP");
}

// Little-endian writer for the formats Qt can't write.
struct Out {
    base::Bytes b;
    void u8(unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
    void u16(unsigned v) { u8(v & 0xFF), u8(v >> 8 & 0xFF); }
    void u32(std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
    void bytes(const base::Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
};

// An 8-bit run-length coded BMP (compression 1): 4x2 pixels of palette entry 1.
base::Bytes rleBmp()
{
    const base::Bytes pixels = {4, 1, 0, 0, 4, 1, 0, 1};
    Out o;
    const std::uint32_t offset = 14 + 40 + 2 * 4;
    o.u8('B'), o.u8('M'), o.u32(offset + static_cast<std::uint32_t>(pixels.size())), o.u32(0), o.u32(offset);
    o.u32(40), o.u32(4), o.u32(2), o.u16(1), o.u16(8), o.u32(1 /* RLE8 */),
        o.u32(static_cast<std::uint32_t>(pixels.size()));
    o.u32(2835), o.u32(2835), o.u32(2), o.u32(0);
    o.u32(0x000000), o.u32(0x00FF00);
    o.bytes(pixels);
    return o.b;
}

// An icon of two 4-bit entries with 16 colours: a 16x16 one, all green,
// and a 32x32 one, red, with the left half and the top 8 rows transparent.
// The 32-pixel entry is the one to show.
base::Bytes twoEntryIcon()
{
    struct Entry {
        int size;
        std::function<bool(int x, int y)> transparent;
        std::uint32_t colour; // 0x00RRGGBB for palette entry 1
    };
    const Entry entries[] = {
        {16, [](int, int) { return false; }, 0x00FF00},
        {32, [](int x, int y) { return x < 16 || y < 8; }, 0xFF0000},
    };
    std::vector<base::Bytes> images;
    for (const Entry& e : entries) {
        Out d;
        d.u32(40), d.u32(e.size), d.u32(2 * e.size), d.u16(1), d.u16(4), d.u32(0), d.u32(0);
        d.u32(0), d.u32(0), d.u32(16), d.u32(0);
        for (int i = 0; i < 16; ++i)
            d.u32(i == 1 ? e.colour : 0);
        const int xorStride = (e.size * 4 + 31) / 32 * 4, andStride = (e.size + 31) / 32 * 4;
        for (int row = e.size - 1; row >= 0; --row) { // bottom row first
            base::Bytes line(static_cast<std::size_t>(xorStride), 0);
            for (int x = 0; x < e.size; ++x)
                if (!e.transparent(x, row))
                    line[static_cast<std::size_t>(x / 2)] |= x % 2 ? 0x01 : 0x10;
            d.bytes(line);
        }
        for (int row = e.size - 1; row >= 0; --row) {
            base::Bytes line(static_cast<std::size_t>(andStride), 0);
            for (int x = 0; x < e.size; ++x)
                if (e.transparent(x, row))
                    line[static_cast<std::size_t>(x / 8)] |= 0x80 >> (x % 8);
            d.bytes(line);
        }
        images.push_back(d.b);
    }
    Out o;
    o.u16(0), o.u16(1), o.u16(2);
    std::uint32_t offset = 6 + 16 * 2;
    for (std::size_t i = 0; i < 2; ++i) {
        o.u8(entries[i].size), o.u8(entries[i].size), o.u8(16), o.u8(0), o.u16(1), o.u16(4);
        o.u32(static_cast<std::uint32_t>(images[i].size())), o.u32(offset);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    for (const auto& image : images)
        o.bytes(image);
    return o.b;
}

// An icon whose one 32-pixel entry is a PNG: red, with the left half transparent.
base::Bytes pngIcon()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(16, 0, 16, 32, QColor(255, 0, 0));
    const base::Bytes png = encode(image, "PNG");
    Out o;
    o.u16(0), o.u16(1), o.u16(1);
    o.u8(32), o.u8(32), o.u8(0), o.u8(0), o.u16(1), o.u16(32);
    o.u32(static_cast<std::uint32_t>(png.size())), o.u32(6 + 16);
    o.bytes(png);
    return o.b;
}

// A GIF whose frames are each one solid colour of a four-colour palette.
// The LZW data sends a clear code before every two pixels, so the codes
// stay three bits wide and no table needs to be kept.
struct GifFrame {
    int colour; // palette index 0..3
    int delayCs;
};
const QColor kGifPalette[4] = {QColor(220, 30, 30), QColor(30, 180, 30), QColor(30, 30, 220), QColor(240, 240, 240)};

base::Bytes gif(int w, int h, const std::vector<GifFrame>& frames)
{
    Out o;
    for (char c : std::string("GIF89a"))
        o.u8(static_cast<unsigned char>(c));
    o.u16(w), o.u16(h), o.u8(0x91 /* global table of 4 */), o.u8(0), o.u8(0);
    for (const QColor& c : kGifPalette)
        o.u8(c.red()), o.u8(c.green()), o.u8(c.blue());
    // Loop for ever.
    o.u8(0x21), o.u8(0xFF), o.u8(11);
    for (char c : std::string("NETSCAPE2.0"))
        o.u8(static_cast<unsigned char>(c));
    o.u8(3), o.u8(1), o.u16(0), o.u8(0);
    for (const GifFrame& f : frames) {
        o.u8(0x21), o.u8(0xF9), o.u8(4), o.u8(1 << 2), o.u16(f.delayCs), o.u8(0), o.u8(0);
        o.u8(0x2C), o.u16(0), o.u16(0), o.u16(w), o.u16(h), o.u8(0);
        o.u8(2); // minimum code size: clear 4, end 5
        base::Bytes packed;
        std::uint32_t acc = 0;
        int bits = 0;
        const auto code = [&](unsigned c) {
            acc |= c << bits;
            bits += 3;
            while (bits >= 8) {
                packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
                acc >>= 8;
                bits -= 8;
            }
        };
        for (int i = 0; i < w * h; ++i) {
            if (i % 2 == 0)
                code(4);
            code(static_cast<unsigned>(f.colour));
        }
        code(5);
        if (bits > 0)
            packed.push_back(static_cast<std::uint8_t>(acc & 0xFF));
        for (std::size_t at = 0; at < packed.size(); at += 255) {
            const std::size_t n = std::min<std::size_t>(255, packed.size() - at);
            o.u8(static_cast<unsigned>(n));
            o.b.insert(o.b.end(), packed.begin() + static_cast<long>(at), packed.begin() + static_cast<long>(at + n));
        }
        o.u8(0);
    }
    o.u8(0x3B);
    return o.b;
}

// ---- boxes and pixels -------------------------------------------------------

struct Box {
    std::unique_ptr<QWidget> top;
    PicBoxWidget* box = nullptr;
};

Box makeBox(QSize size, const cover::core::PicBoxSettings& settings = {}, bool show = true)
{
    Box b;
    b.top = std::make_unique<QWidget>();
    b.top->resize(size + QSize(20, 20));
    const base::Bytes record = settings.write();
    cover::CreateParams p;
    p.record = record;
    p.parent = b.top.get();
    p.geometry = QRect(QPoint(10, 10), size);
    cover::Control* c = PicBoxWidget::create(p);
    b.box = dynamic_cast<PicBoxWidget*>(c);
    if (b.box && show) {
        b.box->show();
        b.top->show();
        settle();
    }
    return b;
}

cover::core::PicBoxSettings withBackground(base::Colour c, int mode = 0)
{
    cover::core::PicBoxSettings s;
    s.background = c;
    s.displayMode = mode;
    return s;
}

bool near(QRgb got, QColor want, int tolerance = 3)
{
    return std::abs(qRed(got) - want.red()) <= tolerance && std::abs(qGreen(got) - want.green()) <= tolerance
        && std::abs(qBlue(got) - want.blue()) <= tolerance;
}

std::string describe(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

#define EXPECT_PIXEL(image, x, y, colour)                                                                              \
    EXPECT_TRUE(near((image).pixel((x), (y)), (colour)))                                                               \
        << "at " << (x) << "," << (y) << ": " << describe((image).pixel((x), (y)))

// The smallest rectangle holding every pixel that is not `background`.
QRect extentOtherThan(const QImage& image, QColor background)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!near(image.pixel(x, y), background, 0))
                r |= QRect(x, y, 1, 1);
    return r;
}

int pixelsOf(const QImage& image, QColor colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += near(image.pixel(x, y), colour, 0);
    return n;
}

// Pumps events until `done` holds or about `ms` milliseconds have passed.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

const QColor kMagenta(255, 0, 255);
constexpr base::Colour kMagentaRef = 0x00FF00FF; // 0x00BBGGRR
const QColor kBlue(0, 0, 255);
constexpr base::Colour kBlueRef = 0x00FF0000;

// ---- the cover --------------------------------------------------------------

// The template at natural size from the top-left of 图片框1; the strips the
// 553x811 picture leaves of the 560x816 box show the button-face colour.
TEST(PicBoxCover, TemplateAtNaturalSizeLeavesButtonFaceStrips)
{
    QImage picture = solid(553, 811, QColor(40, 90, 160));
    QPainter(&picture).fillRect(0, 400, 553, 411, QColor(200, 120, 40));
    const base::Bytes jpeg = encode(picture, "JPG", 95);

    auto form = testsupport::buildStoredForm();
    ASSERT_TRUE(form);
    const auto layout = testsupport::storedLayout();
    form->set(testsupport::idOf(layout, "图片框1"), Props::kPicture, jpeg);
    settle();
    QWidget* box = testsupport::widgetNamed(*form, "图片框1");
    ASSERT_EQ(box->size(), QSize(560, 816));
    const QImage shown = grab(box);
    const QColor face = platform::buttonFaceColour();

    // Columns 0 and 1 are clear of every child: the picture, the right way up.
    for (int y : {0, 390, 396, 404, 700, 810})
        EXPECT_PIXEL(shown, 0, y, y < 400 ? QColor(40, 90, 160) : QColor(200, 120, 40));
    EXPECT_PIXEL(shown, 552, 0, QColor(40, 90, 160));
    EXPECT_PIXEL(shown, 552, 810, QColor(200, 120, 40));
    for (int y = 0; y < 816; ++y)
        for (int x = 553; x < 560; ++x)
            ASSERT_TRUE(near(shown.pixel(x, y), face, 0)) << x << "," << y;
    for (int y = 811; y < 816; ++y)
        for (int x = 0; x < 560; ++x)
            ASSERT_TRUE(near(shown.pixel(x, y), face, 0)) << x << "," << y;
}

// The built-in pictures as the stored layout gives them: the template
// decoded at its natural size with the button-face strips beside and below
// it, the illustration decoded at no less than the frame it is squeezed into.
TEST(PicBoxCover, BuiltInPicturesAsStored)
{
    auto form = testsupport::buildStoredForm();
    ASSERT_TRUE(form);
    auto* cover = dynamic_cast<PicBoxWidget*>(testsupport::widgetNamed(*form, "图片框1"));
    auto* illustration = dynamic_cast<PicBoxWidget*>(testsupport::widgetNamed(*form, "图片框2"));
    ASSERT_TRUE(cover && illustration);
    if (std::get<base::Bytes>(cover->get(Props::kPicture)).empty())
        GTEST_SKIP() << "the stored layout carries no built-in pictures";

    EXPECT_EQ(cover->pictureKind(), cover::picture::Kind::Jpeg);
    EXPECT_EQ(cover->decodedSize(), QSize(553, 811));
    const QImage shown = grab(cover);
    const QColor face = platform::buttonFaceColour();
    EXPECT_EQ(pixelsOf(shown.copy(553, 0, 7, 816), face), 7 * 816);
    EXPECT_EQ(pixelsOf(shown.copy(0, 811, 560, 5), face), 560 * 5);
    // The template's own grey edges: columns 0 and 1, row 810.
    EXPECT_FALSE(near(shown.pixel(0, 400), face, 20));
    EXPECT_FALSE(near(shown.pixel(300, 810), face, 20));

    EXPECT_EQ(illustration->pictureKind(), cover::picture::Kind::Jpeg);
    EXPECT_GE(illustration->decodedSize().width(), 550);
    EXPECT_GE(illustration->decodedSize().height(), 456);
}

// The 750x524 illustration is squeezed into 图片框2's 550x456, each
// direction on its own: an inner block keeps its place in proportion.
TEST(PicBoxCover, IllustrationSqueezedToTheFrame)
{
    const QColor outer(60, 160, 90), inner(230, 200, 40);
    QImage picture = solid(750, 524, outer);
    QPainter(&picture).fillRect(144, 96, 464, 336, inner); // x 144..607, y 96..431, on 16-pixel blocks
    const base::Bytes jpeg = encode(picture, "JPG", 95);

    auto form = testsupport::buildStoredForm();
    ASSERT_TRUE(form);
    form->set(testsupport::idOf(testsupport::storedLayout(), "图片框2"), Props::kPicture, jpeg);
    settle();
    QWidget* box = testsupport::widgetNamed(*form, "图片框2");
    ASSERT_EQ(box->size(), QSize(550, 456));
    const QImage shown = grab(box);

    for (QPoint p : {QPoint(0, 0), QPoint(549, 0), QPoint(0, 455), QPoint(300, 455), QPoint(549, 300)})
        EXPECT_PIXEL(shown, p.x(), p.y(), outer);
    QRect block;
    for (int y = 0; y < 456; ++y)
        for (int x = 0; x < 550; ++x)
            if (near(shown.pixel(x, y), inner, 12))
                block |= QRect(x, y, 1, 1);
    // 144*550/750 = 105.6 .. 608*550/750 = 445.9; 96*456/524 = 83.5 .. 432*456/524 = 375.9
    EXPECT_NEAR(block.left(), 106, 1);
    EXPECT_NEAR(block.right() + 1, 446, 1);
    EXPECT_NEAR(block.top(), 84, 1);
    EXPECT_NEAR(block.bottom() + 1, 376, 1);
}

// ---- display modes ----------------------------------------------------------

TEST(PicBoxPaint, CentredModeInTheIllustrationFrame)
{
    const QColor green(0, 128, 0);
    const struct {
        int w, h;
        QRect expected;
    } cases[] = {
        {300, 200, QRect(125, 128, 300, 200)}, // fits: unscaled, centred
        {800, 400, QRect(0, 90, 550, 275)}, // too wide: shrunk in proportion
        {1100, 912, QRect(0, 0, 550, 456)}, // twice the box: fills it
        {301, 912, QRect(199, 0, 150, 456)}, // too tall: halvings drop their fractions
    };
    Box b = makeBox({550, 456}, withBackground(kMagentaRef, 2));
    ASSERT_TRUE(b.box);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        b.box->set(Props::kPicture, solidBmp(c.w, c.h, green));
        const QImage shown = grab(b.box);
        EXPECT_EQ(extentOtherThan(shown, kMagenta), c.expected);
        EXPECT_PIXEL(shown, c.expected.center().x(), c.expected.center().y(), green);
    }
}

// Natural size is clipped at the client area; stretched fills it exactly;
// a change of display mode shows at once.
TEST(PicBoxPaint, NaturalAndStretchedModes)
{
    Box b = makeBox({200, 100}, withBackground(kMagentaRef, 0));
    ASSERT_TRUE(b.box);
    QImage picture = solid(300, 60, QColor(0, 0, 200));
    QPainter(&picture).fillRect(0, 0, 150, 60, QColor(200, 200, 0));
    b.box->set(Props::kPicture, encode(picture, "BMP"));

    QImage shown = grab(b.box);
    EXPECT_EQ(extentOtherThan(shown, kMagenta), QRect(0, 0, 200, 60));
    EXPECT_PIXEL(shown, 149, 30, QColor(200, 200, 0));
    EXPECT_PIXEL(shown, 150, 30, QColor(0, 0, 200));

    b.box->set(Props::kDisplayMode, std::int32_t{1});
    settle();
    shown = grab(b.box);
    EXPECT_EQ(pixelsOf(shown, kMagenta), 0);
    EXPECT_PIXEL(shown, 98, 99, QColor(200, 200, 0));
    EXPECT_PIXEL(shown, 101, 0, QColor(0, 0, 200));
}

// A JPEG shown much smaller than it is comes out of the decoder reduced,
// no smaller than the destination (stretched, fitted to it as it is
// decoded); a display mode that needs more pixels decodes it again at full
// size, and one that needs fewer at a reduced size again. Its natural size
// is the file's all along.
TEST(PicBoxPaint, LargeJpegDecodedReducedThenFullWhenNeeded)
{
    QImage picture = solid(2000, 1600, QColor(30, 60, 200));
    QPainter(&picture).fillRect(1000, 0, 1000, 1600, QColor(230, 180, 30));
    Box b = makeBox({200, 160}, withBackground(kMagentaRef, 1));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, encode(picture, "JPG", 90));
    EXPECT_EQ(b.box->decodedSize(), QSize(200, 160));
    QImage shown = grab(b.box);
    EXPECT_PIXEL(shown, 50, 80, QColor(30, 60, 200));
    EXPECT_PIXEL(shown, 150, 80, QColor(230, 180, 30));

    // A larger box: fitted again, to the new size.
    b.box->resize(300, 240);
    shown = grab(b.box);
    EXPECT_EQ(b.box->decodedSize(), QSize(300, 240));
    EXPECT_PIXEL(shown, 75, 120, QColor(30, 60, 200));
    EXPECT_PIXEL(shown, 225, 120, QColor(230, 180, 30));

    // Decided when the mode changes, before anything is painted.
    b.box->set(Props::kDisplayMode, std::int32_t{0});
    EXPECT_EQ(b.box->decodedSize(), QSize(2000, 1600));
    shown = grab(b.box);
    EXPECT_PIXEL(shown, 299, 239, QColor(30, 60, 200));

    b.box->set(Props::kDisplayMode, std::int32_t{2});
    shown = grab(b.box);
    EXPECT_EQ(extentOtherThan(shown, kMagenta), QRect(0, 0, 300, 240));
}

// ---- what does not decode -----------------------------------------------------

// Five bytes, a PNG and a run-length coded BMP are no picture: the box
// drops the picture it had and shows only its background, yet gives back
// exactly the bytes it was given.
TEST(PicBoxPaint, UndecodableBytesLeaveOnlyTheBackground)
{
    const struct {
        const char* what;
        base::Bytes bytes;
    } cases[] = {
        {"five bytes", base::Bytes{'B', 'M', 'x', 'y', 'z'}},
        {"a RIFF that is no WebP", base::Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"PNG cut inside its header",
         [] {
             base::Bytes p = encode(solid(40, 30, Qt::red), "PNG");
             p.resize(24);
             return p;
         }()},
        {"RLE BMP", rleBmp()},
        {"JPEG cut after its header",
         [] {
             base::Bytes j = encode(solid(40, 30, Qt::red), "JPG");
             j.resize(20);
             return j;
         }()},
        {"empty", base::Bytes{}},
    };
    Box b = makeBox({120, 90}, withBackground(kMagentaRef, 1));
    ASSERT_TRUE(b.box);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        b.box->set(Props::kPicture, solidBmp(10, 10, Qt::green));
        ASSERT_NE(b.box->pictureKind(), cover::picture::Kind::None);
        b.box->set(Props::kPicture, c.bytes);
        EXPECT_EQ(b.box->pictureKind(), cover::picture::Kind::None);
        EXPECT_EQ(extentOtherThan(grab(b.box), kMagenta), QRect());
        EXPECT_EQ(std::get<base::Bytes>(b.box->get(Props::kPicture)), c.bytes);
    }
}

// A picture is told by its bytes, not by a name: the box never sees one.
// Setting the same bytes again decodes them again and looks the same.
TEST(PicBoxPaint, SameBytesAgainLookTheSame)
{
    QImage picture = solid(64, 48, QColor(20, 120, 220));
    QPainter(&picture).fillRect(0, 0, 32, 16, QColor(240, 80, 20));
    const base::Bytes jpeg = encode(picture, "JPG", 92);
    Box b = makeBox({100, 80}, withBackground(kMagentaRef, 2));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, jpeg);
    const QImage first = grab(b.box);
    b.box->set(Props::kPicture, jpeg);
    EXPECT_EQ(b.box->pictureKind(), cover::picture::Kind::Jpeg);
    EXPECT_TRUE(grab(b.box) == first);
    EXPECT_EQ(extentOtherThan(first, kMagenta), QRect(18, 16, 64, 48));
}

// ---- icons ------------------------------------------------------------------

// The icon's 32-pixel 16-colour entry is drawn, and the background shows
// around it and through its transparent parts, also when stretched.
TEST(PicBoxPaint, IconEntryWithTransparency)
{
    Box b = makeBox({64, 64}, withBackground(kBlueRef, 0));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, twoEntryIcon());
    ASSERT_EQ(b.box->pictureKind(), cover::picture::Kind::Icon);
    const QColor red(255, 0, 0);
    QImage shown = grab(b.box);
    EXPECT_PIXEL(shown, 20, 20, red);
    EXPECT_PIXEL(shown, 31, 31, red);
    EXPECT_PIXEL(shown, 16, 8, red);
    EXPECT_PIXEL(shown, 15, 20, kBlue); // left half transparent
    EXPECT_PIXEL(shown, 20, 7, kBlue); // top rows transparent
    EXPECT_PIXEL(shown, 40, 20, kBlue); // beyond the icon
    EXPECT_PIXEL(shown, 20, 40, kBlue);
    EXPECT_EQ(extentOtherThan(shown, kBlue), QRect(16, 8, 16, 24));

    b.box->set(Props::kDisplayMode, std::int32_t{1}); // twice the size
    shown = grab(b.box);
    EXPECT_EQ(extentOtherThan(shown, kBlue), QRect(32, 16, 32, 48));
    EXPECT_PIXEL(shown, 48, 40, red);
}

// A PNG-compressed entry is decoded too, alpha and all; one whose header
// claims an absurd size is no picture.
TEST(PicBoxPaint, IconWithPngEntry)
{
    Box b = makeBox({32, 32}, withBackground(kBlueRef, 0));
    ASSERT_TRUE(b.box);
    base::Bytes icon = pngIcon();
    b.box->set(Props::kPicture, icon);
    ASSERT_EQ(b.box->pictureKind(), cover::picture::Kind::Icon);
    EXPECT_EQ(extentOtherThan(grab(b.box), kBlue), QRect(16, 0, 16, 32));

    // IHDR width (at 22 + 16) set to 2^30: the CRC no longer matches either.
    icon[22 + 16] = 0x40;
    b.box->set(Props::kPicture, icon);
    EXPECT_EQ(b.box->pictureKind(), cover::picture::Kind::None);
    EXPECT_EQ(extentOtherThan(grab(b.box), kBlue), QRect());
}

// A PNG's transparent parts show the box's background, as an icon's do.
TEST(PicBoxPaint, PngWithAlphaOverTheBackground)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(16, 0, 16, 32, QColor(255, 0, 0));
    Box b = makeBox({32, 32}, withBackground(kBlueRef, 0));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, encode(image, "PNG"));
    ASSERT_EQ(b.box->pictureKind(), cover::picture::Kind::Png);
    const QImage shown = grab(b.box);
    EXPECT_EQ(extentOtherThan(shown, kBlue), QRect(16, 0, 16, 32));
    EXPECT_PIXEL(shown, 20, 10, QColor(255, 0, 0));
}

// ---- settings -------------------------------------------------------------------

// Each border style is a frame that narrows the client area: the picture
// and the children start inside it.
TEST(PicBoxSettings, BorderStylesNarrowTheClientArea)
{
    Box b = makeBox({100, 80}, withBackground(kMagentaRef, 0));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, solidBmp(100, 80, Qt::green));
    for (int style = 0; style <= 5; ++style) {
        SCOPED_TRACE(style);
        b.box->set(Props::kBorderStyle, std::int32_t{style});
        settle();
        const cover::core::PixelRect c = cover::core::clientArea(style, 100, 80);
        EXPECT_EQ(b.box->childHost()->geometry(), QRect(c.x, c.y, c.width, c.height));
        const QImage shown = grab(b.box);
        // The picture starts at the client area's corner: the whole client
        // area is green, nothing of the frame is.
        QRect greenPart;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (near(shown.pixel(x, y), QColor(0, 255, 0), 0))
                    greenPart |= QRect(x, y, 1, 1);
        EXPECT_EQ(greenPart, QRect(c.x, c.y, c.width, c.height));
    }
    b.box->set(Props::kBorderStyle, std::int32_t{9});
    EXPECT_EQ(std::get<std::int32_t>(b.box->get(Props::kBorderStyle)), 5);
    b.box->set(Props::kBorderStyle, std::int32_t{-2});
    EXPECT_EQ(std::get<std::int32_t>(b.box->get(Props::kBorderStyle)), 0);
    b.box->set(Props::kDisplayMode, std::int32_t{7});
    EXPECT_EQ(std::get<std::int32_t>(b.box->get(Props::kDisplayMode)), 2);
}

// The background colour; 0xFF000000 is the button face, which follows the
// application palette (a skin changes it).
TEST(PicBoxSettings, BackgroundColourAndButtonFace)
{
    Box b = makeBox({40, 30});
    ASSERT_TRUE(b.box);
    EXPECT_EQ(extentOtherThan(grab(b.box), platform::buttonFaceColour()), QRect());
    b.box->set(Props::kBackground, base::Colour{0x000000FF});
    EXPECT_EQ(extentOtherThan(grab(b.box), QColor(255, 0, 0)), QRect());
    b.box->set(Props::kBackground, base::kButtonFace);

    const QPalette saved = QApplication::palette();
    QPalette skinned = saved;
    skinned.setColor(QPalette::Button, QColor(12, 34, 56));
    QApplication::setPalette(skinned);
    settle();
    const QImage shown = grab(b.box);
    QApplication::setPalette(saved);
    EXPECT_EQ(extentOtherThan(shown, QColor(12, 34, 56)), QRect());
}

// Settings from the record, clamped; a record of a later version makes no
// box; data source and column are kept.
TEST(PicBoxSettings, RecordAndStoredSettings)
{
    cover::core::PicBoxSettings s;
    s.borderStyle = 40;
    s.displayMode = -1;
    s.picture = solidBmp(8, 8, Qt::green);
    Box b = makeBox({50, 50}, s);
    ASSERT_TRUE(b.box);
    EXPECT_EQ(std::get<std::int32_t>(b.box->get(Props::kBorderStyle)), 5);
    EXPECT_EQ(std::get<std::int32_t>(b.box->get(Props::kDisplayMode)), 0);
    EXPECT_EQ(b.box->pictureKind(), cover::picture::Kind::Bmp);
    EXPECT_EQ(b.box->childHost()->geometry(), QRect(1, 1, 48, 48));

    b.box->set(Props::kDataSource, std::string("rs"));
    b.box->set(Props::kDataColumn, std::string("photo"));
    EXPECT_EQ(std::get<std::string>(b.box->get(Props::kDataSource)), "rs");
    EXPECT_EQ(std::get<std::string>(b.box->get(Props::kDataColumn)), "photo");

    base::Bytes later = s.write();
    later[0] = 3;
    cover::CreateParams p;
    p.record = later;
    QWidget parent;
    p.parent = &parent;
    p.geometry = QRect(0, 0, 50, 50);
    EXPECT_EQ(PicBoxWidget::create(p), nullptr);
}

// ---- animation --------------------------------------------------------------

int paletteIndexShown(PicBoxWidget* box)
{
    const QRgb c = grab(box).pixel(20, 15);
    for (int i = 0; i < 4; ++i)
        if (near(c, kGifPalette[i]))
            return i;
    return -1;
}

// An animated GIF starts advancing at its first paint, shows every frame
// in turn and comes round again; replacing the picture stops it at once.
TEST(PicBoxAnimation, AdvancesAndStopsWhenReplaced)
{
    // A long first frame, so the first look finds it still on show.
    const base::Bytes animated = gif(40, 30, {{0, 30}, {1, 3}, {2, 3}});
    Box b = makeBox({80, 60}, withBackground(kMagentaRef, 1), /*show=*/false);
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, animated);
    ASSERT_EQ(b.box->pictureKind(), cover::picture::Kind::Gif);
    EXPECT_FALSE(b.box->animating()); // not painted yet
    b.top->show();
    b.box->show();
    settle();
    EXPECT_EQ(paletteIndexShown(b.box), 0);
    EXPECT_TRUE(b.box->animating());

    std::vector<int> seen;
    ASSERT_TRUE(waitFor([&] {
        const int i = paletteIndexShown(b.box);
        if (seen.empty() || seen.back() != i)
            seen.push_back(i);
        return seen.size() >= 5;
    }));
    // Every colour the box showed was a frame, in the file's order.
    for (std::size_t k = 1; k < seen.size(); ++k)
        EXPECT_EQ(seen[k], (seen[k - 1] + 1) % 3) << k;

    b.box->set(Props::kPicture, solidBmp(40, 30, Qt::black));
    EXPECT_FALSE(b.box->animating());
    EXPECT_EQ(b.box->frameShown(), 0);
    QThread::msleep(80);
    settle();
    EXPECT_FALSE(b.box->animating());
    EXPECT_PIXEL(grab(b.box), 20, 15, QColor(0, 0, 0));
}

// Each frame stays for its own delay: a long one holds the animation.
// Setting the same bytes again starts the animation from the first frame.
TEST(PicBoxAnimation, PerFrameDelayAndRestartOnSameBytes)
{
    const base::Bytes animated = gif(40, 30, {{0, 1}, {1, 3000}});
    Box b = makeBox({40, 30}, withBackground(kMagentaRef, 0));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, animated);
    settle();
    ASSERT_TRUE(waitFor([&] { return paletteIndexShown(b.box) == 1; }));
    QThread::msleep(300);
    settle();
    EXPECT_EQ(b.box->frameShown(), 1);
    EXPECT_EQ(paletteIndexShown(b.box), 1);

    b.box->set(Props::kPicture, animated);
    EXPECT_EQ(b.box->frameShown(), 0);
    EXPECT_EQ(paletteIndexShown(b.box), 0);
}

// Play animation off shows the first frame as a still picture; on again,
// the GIF is decoded again with all its frames and plays.
TEST(PicBoxAnimation, PlayAnimationOffShowsTheFirstFrame)
{
    Box b = makeBox({40, 30}, withBackground(kMagentaRef, 0));
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, gif(40, 30, {{2, 1}, {1, 1}}));
    settle();
    ASSERT_TRUE(waitFor([&] { return paletteIndexShown(b.box) == 1; }));
    b.box->set(Props::kPlayAnimation, std::int32_t{0});
    EXPECT_FALSE(b.box->animating());
    EXPECT_EQ(paletteIndexShown(b.box), 2);
    QThread::msleep(50);
    settle();
    EXPECT_EQ(paletteIndexShown(b.box), 2);

    b.box->set(Props::kPlayAnimation, std::int32_t{1});
    settle();
    EXPECT_TRUE(waitFor([&] { return paletteIndexShown(b.box) == 1; }));
}

// An animated WebP plays on the same timer as a GIF; play animation off
// shows its first frame only.
TEST(PicBoxAnimation, AnimatedWebpPlaysLikeAGif)
{
    QFile file(QStringLiteral(COVER_CORPUS_DIR "/webp/image-webp/random_lossy.webp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    Box b = makeBox({99, 87});
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, base::Bytes(data.begin(), data.end()));
    ASSERT_EQ(b.box->pictureKind(), cover::picture::Kind::Webp);
    settle();
    EXPECT_TRUE(b.box->animating());
    EXPECT_TRUE(waitFor([&] { return b.box->frameShown() == 2; }));

    b.box->set(Props::kPlayAnimation, std::int32_t{0});
    EXPECT_FALSE(b.box->animating());
    EXPECT_EQ(b.box->frameShown(), 0);
    settle();
    EXPECT_FALSE(b.box->animating());
}

// A box destroyed while its animation runs takes the animation with it.
TEST(PicBoxAnimation, DestroyedWhileAnimating)
{
    Box b = makeBox({40, 30});
    ASSERT_TRUE(b.box);
    b.box->set(Props::kPicture, gif(40, 30, {{0, 1}, {1, 1}}));
    grab(b.box);
    ASSERT_TRUE(b.box->animating());
    b.top.reset();
    QThread::msleep(40);
    settle(); // no timer of the destroyed box may fire into it
    SUCCEED();
}

} // namespace

// Drawn at twice the pixels (a cover saved at 2x), a box shows its picture
// decoded for the larger destination, not its 1x pixels enlarged; a picture
// with a sharper stand-in shows that; an animation shows the frame on show.
TEST(PicBoxPaint, DrawnAtTwiceThePixels)
{
    auto drawnAt = [](PicBoxWidget* box, int scale) {
        QImage image(box->size() * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        box->render(&image);
        image.setDevicePixelRatio(1);
        return image;
    };
    // Stripes two pixels wide, stretched to a quarter of their width: grey
    // at 1x, black and white columns at 2x.
    QImage stripes(400, 240, QImage::Format_RGB32);
    for (int x = 0; x < 400; ++x)
        QPainter(&stripes).fillRect(x, 0, 1, 240, (x / 2) % 2 ? Qt::white : Qt::black);
    Box b = makeBox({100, 60}, withBackground(kMagentaRef, 1));
    ASSERT_TRUE(b.box);
    const base::Bytes striped = encode(stripes, "PNG");
    b.box->set(Props::kPicture, striped);
    settle();
    EXPECT_PIXEL(drawnAt(b.box, 1), 10, 30, QColor(128, 128, 128));
    const QImage sharp = drawnAt(b.box, 2);
    ASSERT_EQ(sharp.size(), QSize(200, 120));
    EXPECT_PIXEL(sharp, 10, 60, QColor(0, 0, 0));
    EXPECT_PIXEL(sharp, 11, 60, QColor(255, 255, 255));
    EXPECT_EQ(pixelsOf(sharp, kMagenta), 0);

    const base::Bytes green = encode(solid(200, 120, QColor(0, 160, 0)), "PNG");
    PicBoxWidget::addSharperPicture(striped, green);
    b.box->set(Props::kPicture, striped);
    EXPECT_PIXEL(drawnAt(b.box, 2), 100, 60, QColor(0, 160, 0));
    EXPECT_PIXEL(drawnAt(b.box, 1), 10, 30, QColor(128, 128, 128));

    // A long second frame: once it is on show it stays.
    b.box->set(Props::kPicture, gif(40, 30, {{0, 1}, {1, 3000}}));
    ASSERT_TRUE(waitFor([&] { return b.box->frameShown() == 1; }));
    EXPECT_PIXEL(drawnAt(b.box, 2), 100, 60, kGifPalette[1]);
}
