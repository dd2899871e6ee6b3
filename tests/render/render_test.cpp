// covermaker-render's picture against the canvas of the window the program
// builds, in a process that starts skinned as the program does (the created
// handler writes the engine out next to this executable and attaches the
// start skin): for the preset texts, and for new texts with a loaded
// illustration, given on the command line and in a JSON file.
#include "app/canvas.h"
#include "app/identity.h"
#include "app/startup.h"
#include "assets/assets.h"
#include "assets/cover_styles.h"
#include "cover/actions.h"
#include "cover/control.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/picture/picture.h"
#include "cover/qt_picture.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "render/renderer.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

std::unique_ptr<app::Form> buildSkinnedForm()
{
    const auto parsed = app::core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout)
        return nullptr;
    auto form = app::Form::build(*parsed.layout, app::systemHandlers(skin::createdHandler));
    QApplication::processEvents();
    return form;
}

// The canvas as the window shows it: the widget grabbed, children included.
QImage windowCanvas(app::Form& form)
{
    QWidget* canvas = form.control(base::entry::PicBox1)->widget();
    return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Runs the renderer; the PNG it wrote, or a null image.
QImage runRenderer(const QStringList& args, const QString& out)
{
    QProcess p;
    p.start(QStringLiteral(COVER_RENDER_PROGRAM), QStringList{QStringLiteral("-o"), out} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "renderer failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

class RenderVsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = buildSkinnedForm();
        ASSERT_TRUE(form);
    }
    QString file(const char* name) { return dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    std::unique_ptr<app::Form> form;
};

} // namespace

TEST_F(RenderVsWindow, PresetTexts)
{
    cover::compose(*form);
    QApplication::processEvents();
    const QImage window = windowCanvas(*form);
    ASSERT_EQ(window.size(), QSize(560, 816));
    // The strips the cover picture leaves free show the skin's button face.
    EXPECT_EQ(window.pixelColor(559, 100), platform::buttonFaceColour());
    EXPECT_EQ(app::canvasImage(*form).convertToFormat(QImage::Format_RGB32), window);

    const QImage rendered = runRenderer({}, file("preset.png"));
    ASSERT_EQ(rendered.size(), QSize(560, 816));
    EXPECT_EQ(rendered, window);

    // Without the skin only those strips differ.
    const QImage plain = runRenderer({QStringLiteral("--no-skin")}, file("plain.png"));
    ASSERT_EQ(plain.size(), QSize(560, 816));
    EXPECT_NE(plain, window);
    EXPECT_EQ(plain.copy(0, 0, 553, 811), window.copy(0, 0, 553, 811));
}

TEST_F(RenderVsWindow, NewTextsAndALoadedIllustration)
{
    const char* texts[6] = {
        "经全国中小学教材审定委员会\n2024年初审通过",
        "数学",
        "",
        "选修 第二册",
        "直骨关 出版研究所\n\n青石书屋 语文教育研究所 一段很长很长的文字会在标签里自动换行",
        "青石书屋出版社 与一段超出标签宽度的文字",
    };
    const QString picture = QStringLiteral(COVER_CORPUS_DIR "/jpeg/libjpeg-turbo/testorig.jpg");
    ASSERT_TRUE(QFile::exists(picture));

    // The user's steps in the window: rewrite the boxes, 生成效果, then the
    // picture as illustration loading reads and sets it.
    const std::uint32_t boxes[6] = {base::entry::EditBox1, base::entry::EditBox2, base::entry::EditBox3,
                                    base::entry::EditBox4, base::entry::EditBox5, base::entry::EditBox6};
    for (int i = 0; i < 6; ++i) {
        QString t = QString::fromUtf8(texts[i]);
        t.replace(u'\n', QStringLiteral("\r\n"));
        form->set(boxes[i], cover::core::EditBoxSettings::kContent, platform::toGbk(t));
    }
    cover::compose(*form);
    form->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, platform::readWholeFile(picture));
    QApplication::processEvents();
    const QImage window = windowCanvas(*form);

    QStringList args{QStringLiteral("-i"), picture};
    for (const char* t : texts)
        args << QString::fromUtf8(t);
    const QImage fromArguments = runRenderer(args, file("arguments.png"));
    EXPECT_EQ(fromArguments, window);
    // The window's 高清 save, drawn after all the window has shown, is the
    // renderer's 2x cover.
    const QImage sharp = app::canvasImage(*form, 2).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(sharp.size(), QSize(1120, 1632));
    EXPECT_TRUE(sharp
                == runRenderer(args + QStringList{QStringLiteral("--scale"), QStringLiteral("2")}, file("2x.png")));

    QFile json(file("texts.json"));
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(R"({"approval": "经全国中小学教材审定委员会\n2024年初审通过", "subject": "数学", "volume": "",
        "course": "选修 第二册",
        "editors": "直骨关 出版研究所\n\n青石书屋 语文教育研究所 一段很长很长的文字会在标签里自动换行",
        "publisher": "青石书屋出版社 与一段超出标签宽度的文字"})");
    json.close();
    const QImage fromJson =
        runRenderer({QStringLiteral("-t"), json.fileName(), QStringLiteral("-i"), picture}, file("json.png"));
    EXPECT_EQ(fromJson, window);

    // Another style in the window, as its menu sets it, is the renderer's
    // cover in that style, at 1x and 2x.
    app::setCoverStyle(*form, 4);
    QApplication::processEvents();
    const QStringList huaxue = args + QStringList{QStringLiteral("--style"), QStringLiteral("化学")};
    EXPECT_EQ(runRenderer(huaxue, file("huaxue.png")), windowCanvas(*form));
    EXPECT_TRUE(
        app::canvasImage(*form, 2).convertToFormat(QImage::Format_RGB32)
        == runRenderer(huaxue + QStringList{QStringLiteral("--scale"), QStringLiteral("2")}, file("huaxue2x.png")));
    app::setCoverStyle(*form, 0);
}

TEST(Renderer, RefusesWhatItCannotUseAndWritesNothingThen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("cover.png"));
    QFile bad(dir.filePath(QStringLiteral("bad.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(R"({"subject": "x", "title": "y"})");
    bad.close();
    QFile empty(dir.filePath(QStringLiteral("empty.jpg")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    struct Case {
        const char* what;
        QStringList args;
        int code;
    };
    const Case cases[] = {
        {"no output", {}, 2},
        {"five texts", {QStringLiteral("-o"), out, "1", "2", "3", "4", "5"}, 2},
        {"texts twice", {QStringLiteral("-o"), out, "-t", bad.fileName(), "1", "2", "3", "4", "5", "6"}, 2},
        {"unknown option", {QStringLiteral("-o"), out, "--colour"}, 2},
        {"scale 3", {QStringLiteral("-o"), out, "--scale", "3"}, 2},
        {"scale without a value", {QStringLiteral("-o"), out, "--scale"}, 2},
        {"unknown JSON key", {QStringLiteral("-o"), out, "-t", bad.fileName()}, 1},
        {"missing illustration", {QStringLiteral("-o"), out, "-i", dir.filePath(QStringLiteral("none.jpg"))}, 1},
        {"empty illustration", {QStringLiteral("-o"), out, "-i", empty.fileName()}, 1},
        {"output folder missing", {QStringLiteral("-o"), dir.filePath(QStringLiteral("no/cover.png"))}, 1},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.start(QStringLiteral(COVER_RENDER_PROGRAM), c.args);
        ASSERT_TRUE(p.waitForFinished(60000)) << c.what;
        EXPECT_EQ(p.exitCode(), c.code) << c.what;
        EXPECT_FALSE(p.readAllStandardError().isEmpty()) << c.what << ": no message";
        EXPECT_FALSE(QFile::exists(out)) << c.what;
    }
}

namespace {

struct Rendered {
    int code = -1;
    QByteArray png; // the file written
    QStringList notes; // the error output's lines
};

Rendered runRenderer(const QStringList& args)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("cover.png"));
    QProcess p;
    p.start(QStringLiteral(COVER_RENDER_PROGRAM), QStringList{QStringLiteral("-o"), out} + args);
    Rendered run;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
        return run;
    run.code = p.exitCode();
    run.notes = QString::fromUtf8(p.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
    QFile file(out);
    if (file.open(QIODevice::ReadOnly))
        run.png = file.readAll();
    return run;
}

QStringList withTexts(QStringList args, const std::array<const char*, 6>& texts)
{
    for (const char* t : texts)
        args << QString::fromUtf8(t);
    return args;
}

} // namespace

TEST(Renderer, NamesTheTextsItCutsAndFitsThemWhenAsked)
{
    // The subject four times its place's width, a volume of two digits.
    const std::array<const char*, 6> cut = {"", "数学与逻辑思维训练综合实践", "12", "", "", ""};
    const Rendered plain = runRenderer(withTexts({}, cut));
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(plain.notes,
              QStringList({
                  "covermaker-render: subject: the subject is cut: it does not fit its place "
                  "(--fit draws a long text smaller)",
                  "covermaker-render: volume: the volume number is cut: it does not fit its place "
                  "(--fit draws a long text smaller)",
              }));
    // Cut beyond the floor, so drawn as without fitting.
    const Rendered fitted = runRenderer(withTexts({QStringLiteral("--fit")}, cut));
    ASSERT_EQ(fitted.code, 0);
    EXPECT_EQ(fitted.notes.size(), 2);
    EXPECT_TRUE(fitted.notes.value(0).startsWith("covermaker-render: subject: the subject is cut: it does not fit "
                                                 "its place even at 60 % of its size"));
    EXPECT_EQ(fitted.png, plain.png);

    // A subject that fits once smaller: drawn so, and not named.
    const std::array<const char*, 6> longer = {"", "数学与逻辑", "", "", "", ""};
    const Rendered before = runRenderer(withTexts({}, longer));
    const Rendered after = runRenderer(withTexts({QStringLiteral("--fit")}, longer));
    EXPECT_EQ(before.notes.size(), 1);
    EXPECT_TRUE(after.notes.isEmpty()) << after.notes.join(u'\n').toStdString();
    EXPECT_NE(after.png, before.png);

    // Texts that fit: --fit changes no byte.
    const Rendered preset = runRenderer({});
    EXPECT_TRUE(preset.notes.isEmpty()) << preset.notes.join(u'\n').toStdString();
    EXPECT_EQ(runRenderer({QStringLiteral("--fit")}).png, preset.png);
}

// What a server asks of one window, cover after cover: the cut texts by key
// for a header, and each cover as from a new window whatever the one before
// asked for.
TEST(Renderer, OneWindowNamesCutTextsAndForgetsEachCoversOptions)
{
    render::CoverWindow window(true);
    ASSERT_TRUE(window.ready());
    render::Request cut;
    cut.texts[1] = QStringLiteral("数学与逻辑思维训练综合实践");
    cut.texts[2] = QStringLiteral("12");
    render::Request fits = cut;
    fits.texts[1] = QStringLiteral("数学与逻辑");
    fits.texts[2] = QStringLiteral("7");
    render::Request fitted = fits;
    fitted.fit = true;
    fitted.scale = 2;

    QString error;
    render::Outcome outcome;
    ASSERT_FALSE(window.render(cut, error, &outcome).isNull()) << error.toStdString();
    EXPECT_EQ(render::cutKeys(outcome), "subject,volume");
    ASSERT_EQ(window.render(fitted, error, &outcome).size(), QSize(1120, 1632));
    EXPECT_EQ(render::cutKeys(outcome), "");
    const QImage after = window.render(fits, error, &outcome);
    EXPECT_EQ(render::cutKeys(outcome), "subject");
    EXPECT_EQ(after, render::renderCover(fits, error));

    fitted.scale = 3;
    EXPECT_TRUE(window.render(fitted, error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Each 2x2 block of the image as one pixel, its mean.
QImage halved(const QImage& image)
{
    QImage out(image.width() / 2, image.height() / 2, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int sum[3] = {};
            for (int k = 0; k < 4; ++k) {
                const QRgb p = image.pixel(2 * x + k % 2, 2 * y + k / 2);
                sum[0] += qRed(p);
                sum[1] += qGreen(p);
                sum[2] += qBlue(p);
            }
            out.setPixel(x, y, qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
        }
    return out;
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

// How sharp the edges within `box` are: the mean squared difference of
// grey between neighbouring pixels.
double gradientEnergy(const QImage& image, const QRect& box)
{
    double sum = 0;
    for (int y = box.top(); y < box.bottom(); ++y)
        for (int x = box.left(); x < box.right(); ++x) {
            const int g = qGray(image.pixel(x, y));
            const int dx = qGray(image.pixel(x + 1, y)) - g, dy = qGray(image.pixel(x, y + 1)) - g;
            sum += dx * dx + dy * dy;
        }
    return sum / (box.width() * box.height());
}

} // namespace

TEST(Renderer, TwiceTheSizeIsTheSameCoverSharper)
{
    const QString picture = QStringLiteral(COVER_CORPUS_DIR "/jpeg/libjpeg-turbo/testorig.jpg");
    // `style`: the cover style whose 2x drawing the band must be, if any.
    struct Case {
        const char* what;
        QStringList args;
        int style;
    } cases[] = {
        {"preset", {}, 0},
        {"new texts and a picture",
         withTexts({QStringLiteral("-i"), picture},
                   {"经全国中小学教材审定委员会\n2030年初审通过", "物理", "9", "选修 第一册",
                    "青石书屋 物理课程研究所\n\n物理教育研究开发中心   编著", "青石书屋出版社"}),
         -1},
        {"the 化学 style", {QStringLiteral("--style"), QStringLiteral("化学")}, 4},
    };
    // The subject's place on the cover.
    const QRect subject(129, 140, 263, 76);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Rendered one = runRenderer(c.args);
        const Rendered two = runRenderer(c.args + QStringList{QStringLiteral("--scale"), QStringLiteral("2")});
        ASSERT_EQ(one.code, 0);
        ASSERT_EQ(two.code, 0);
        const QImage small = QImage::fromData(one.png).convertToFormat(QImage::Format_RGB32);
        const QImage large = QImage::fromData(two.png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(small.size(), QSize(560, 816));
        ASSERT_EQ(large.size(), QSize(1120, 1632));
        // Laid out the same: halved, it is the 1x cover within a few levels.
        const double mean = meanDifference(halved(large), small);
        EXPECT_LT(mean, 3.0);
        // Sharper than the 1x cover enlarged as a screen would.
        const QImage enlarged = small.scaled(small.size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QRect box(subject.topLeft() * 2, subject.size() * 2);
        const double sharp = gradientEnergy(large, box), soft = gradientEnergy(enlarged, box);
        EXPECT_GT(sharp, 1.5 * soft);
        std::printf("%s: halved 2x vs 1x, mean %.2f levels; subject's edges %.0f at 2x, %.0f enlarged\n", c.what, mean,
                    sharp, soft);
        if (c.style >= 0) {
            // The cover picture is its 2x drawing, pixel for pixel where
            // nothing lies over it (the band above the approval note).
            cover::picture::Options options;
            options.allFrames = false;
            auto decoded =
                cover::picture::decode(assets::coverStyles()[static_cast<std::size_t>(c.style)].pictureAt2x, options);
            ASSERT_TRUE(decoded.picture);
            const QImage drawn =
                cover::adoptImage(std::move(decoded.picture->frames.front()), cover::FrameAlpha::Opaque)
                    .convertToFormat(QImage::Format_RGB32);
            ASSERT_EQ(drawn.size(), QSize(1106, 1622));
            const QRect band(0, 0, 1106, 60);
            EXPECT_EQ(large.copy(band), drawn.copy(band));
        }
    }
}

// A glyph drawn at 2x too large for the toolkit's glyph cache (the volume
// number's 48 px, the subject's 80 px) is filled from its outline, and an
// outline loaded from a font file must not depend on which glyphs the
// process rasterised from it before. So a window that draws cover after
// cover at either size, as a server does, gives each 2x cover the bytes a
// renderer that draws only that one gives.
TEST(Renderer, TwiceTheSizeIsTheSameWhateverWasDrawnBefore)
{
    const std::array<const char*, 6> cases[] = {
        {"", "数学", "12", "", "", ""},
        {"", "数学与逻辑思维训练综合实践", "12", "", "", ""},
        {"经全国中小学教材审定委员会\n2030年初审通过", "物理", "9", "选修 第一册",
         "青石书屋 物理课程研究所\n\n物理教育研究开发中心   编著", "青石书屋出版社"},
    };
    render::CoverWindow window(true);
    ASSERT_TRUE(window.ready());
    for (const auto& texts : cases) {
        SCOPED_TRACE(texts[1]);
        const Rendered fresh = runRenderer(withTexts({QStringLiteral("--scale"), QStringLiteral("2")}, texts));
        ASSERT_EQ(fresh.code, 0);
        const QImage want = QImage::fromData(fresh.png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(want.size(), QSize(1120, 1632));

        render::Request request;
        for (std::size_t i = 0; i < 6; ++i)
            request.texts[i] = QString::fromUtf8(texts[i]);
        QString error;
        // 1x, then 2x; then 1x and 2x again after the 2x cover.
        for (const char* step : {"after 1x", "after 1x and 2x"}) {
            request.scale = 1;
            ASSERT_EQ(window.render(request, error).size(), QSize(560, 816)) << error.toStdString();
            request.scale = 2;
            const QImage got = window.render(request, error).convertToFormat(QImage::Format_RGB32);
            EXPECT_TRUE(got == want) << step << ": not the fresh renderer's 2x cover";
        }
    }
}

// Every style is the same cover in other colours: the illustration frame
// and the strips beside the cover picture are untouched, the band is not,
// and each text's ink stands on the same pixels as on 语文's cover (dark
// letters dark, white ones on the disc and the bar white).
TEST(Renderer, EachStyleRecoloursTheCoverAndKeepsItsTextsInPlace)
{
    const auto texts = withTexts({},
                                 {"经全国中小学教材审定委员会\n2004年初审通过", "几何", "7", "必修",
                                  "青石书屋 课程教材研究所\n\n数理化教育研究开发中心   编著", "青石书屋出版社"});
    const Rendered plain = runRenderer(texts);
    const Rendered yuwen = runRenderer(texts + QStringList{QStringLiteral("--style"), QStringLiteral("语文")});
    ASSERT_EQ(plain.code, 0);
    EXPECT_EQ(yuwen.png, plain.png) << "语文 is the cover without a style";
    const QImage base = QImage::fromData(plain.png).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(base.size(), QSize(560, 816));

    const QRect frame(2, 352, 550, 456); // the illustration frame
    const QRect band(0, 0, 553, 130); // the band above the subject
    const QRect darkTexts[] = {{28, 34, 130, 30}, {129, 140, 263, 76}, {181, 267, 240, 80}};
    const QRect whiteTexts[] = {{403, 164, 26, 35}, {262, 216, 56, 24}}; // on the disc and the bar
    auto dark = [](QRgb p) { return qGray(p) < 60; };
    auto white = [](QRgb p) { return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235; };
    // Pixels where `is` holds in one image but its looser form fails in the other.
    auto strays = [](const QImage& a, const QImage& b, const QRect& r, auto is, auto loose) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += (is(a.pixel(x, y)) && !loose(b.pixel(x, y))) || (is(b.pixel(x, y)) && !loose(a.pixel(x, y)));
        return n;
    };
    auto darkish = [](QRgb p) { return qGray(p) < 110; };
    auto whitish = [](QRgb p) { return qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215; };

    const auto styles = assets::coverStyles();
    for (std::size_t i = 1; i < styles.size(); ++i) {
        SCOPED_TRACE(styles[i].name);
        // By the pinyin, as a user without a Chinese keyboard names it.
        const Rendered run = runRenderer(
            texts + QStringList{QStringLiteral("--style"), QString::fromLatin1(styles[i].pinyin).toLower()});
        ASSERT_EQ(run.code, 0);
        const QImage styled = QImage::fromData(run.png).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(styled.size(), base.size());
        EXPECT_EQ(styled.copy(frame), base.copy(frame));
        EXPECT_EQ(styled.copy(553, 0, 7, 816), base.copy(553, 0, 7, 816));
        EXPECT_EQ(styled.copy(0, 811, 560, 5), base.copy(0, 811, 560, 5));
        EXPECT_GT(meanDifference(styled.copy(band), base.copy(band)), 25.0);
        // The swatch is the band's colour at the top of the cover.
        const QColor top = styled.pixelColor(280, 2), swatch = QColor::fromRgb(styles[i].swatch);
        EXPECT_LT(std::abs(top.red() - swatch.red()) + std::abs(top.green() - swatch.green())
                      + std::abs(top.blue() - swatch.blue()),
                  40);
        for (const QRect& r : darkTexts)
            EXPECT_EQ(strays(styled, base, r, dark, darkish), 0) << "dark text in " << r.x() << "," << r.y();
        for (const QRect& r : whiteTexts)
            EXPECT_EQ(strays(styled, base, r, white, whitish), 0) << "white text in " << r.x() << "," << r.y();
    }

    // A name that is no style is bad usage, and the message names them all.
    for (const char* wrong : {"地理", "", "yuwen2"}) {
        const Rendered run = runRenderer({QStringLiteral("--style"), QString::fromUtf8(wrong)});
        EXPECT_EQ(run.code, 2) << wrong;
        EXPECT_TRUE(run.png.isEmpty()) << wrong;
        for (const auto& style : styles)
            EXPECT_TRUE(run.notes.join(u'\n').contains(QString::fromUtf8(style.name))) << wrong;
    }
    QProcess help;
    help.start(QStringLiteral(COVER_RENDER_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(60000));
    const QString usage = QString::fromUtf8(help.readAllStandardOutput());
    for (const auto& style : styles)
        EXPECT_TRUE(usage.contains(QString::fromUtf8(style.name))) << style.name;
}

// The PNG writer keeps the last cover's bands and copies those that did not
// change. Each image must read back to its own pixels, and give the same
// bytes as a writer that has written nothing before (the renderer's).
TEST(CoverPng, ReadsBackAndReusedBandsGiveTheSameBytes)
{
    auto pattern = [](QImage::Format format, int w, int h) {
        QImage image(w, h, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgba((x * 7) & 0xff, (y * 3) & 0xff, ((x ^ y) * 5) & 0xff, (x + y) & 0xff));
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    };
    auto fresh = [](const QImage& image) {
        QByteArray bytes;
        std::thread([&] {
            QString error;
            bytes = render::encodeCover(image, "png", error);
        }).join();
        return bytes;
    };
    const QImage cover = pattern(QImage::Format_RGB32, 560, 816);
    QImage line = cover; // a line of text changed in the middle
    for (int x = 100; x < 300; ++x)
        line.setPixel(x, 400, qRgb(0, 0, 0));
    QImage lastRowOfBand = cover; // changes the next band's first row as stored
    lastRowOfBand.setPixel(5, 15, qRgb(1, 2, 3));
    struct Case {
        const char* what;
        QImage image;
    } cases[] = {
        {"a cover", cover},
        {"the same again", cover},
        {"one line changed", line},
        {"the last row of a band changed", lastRowOfBand},
        {"the first cover once more", cover},
        {"with alpha", pattern(QImage::Format_ARGB32, 33, 50)},
        {"one pixel", pattern(QImage::Format_RGB32, 1, 1)},
        {"shorter, the last band partial", pattern(QImage::Format_RGB32, 560, 37)},
    };
    for (const Case& c : cases) {
        QString error;
        const QByteArray png = render::encodeCover(c.image, "png", error);
        ASSERT_FALSE(png.isEmpty()) << c.what << ": " << error.toStdString();
        const QImage back = QImage::fromData(png, "PNG");
        const QImage::Format format = c.image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(back.convertToFormat(format), c.image.convertToFormat(format)) << c.what;
        EXPECT_EQ(back.dotsPerMeterX(), c.image.dotsPerMeterX()) << c.what;
        EXPECT_EQ(png, fresh(c.image)) << c.what;
    }
}

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    app::setUpApplication();
    return RUN_ALL_TESTS();
}
