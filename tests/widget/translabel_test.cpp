// The transparent label: what it draws over a known background, and that a
// set repaints beneath it and draws it again before it returns.
#include "testsupport/support.h"

#include "cover/core/font_record.h"
#include "cover/core/picbox_settings.h"
#include "cover/translabelwidget.h"
#include "platform/gbk.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

using Props = cover::core::TransLabelSettings;

// Uses the same packing as the layout tests: red in the low byte, then green, then blue.
base::Colour colourRef(int r, int g, int b)
{
    return static_cast<base::Colour>(r | g << 8 | b << 16);
}

// Builds a font record with the given height, 400 weight by default, and the face converted to
// GBK. Callers pass negative heights such as -40.
base::Bytes fontRecord(int height, int weight = 400, const char* utf8Face = "")
{
    cover::core::FontRecord f;
    f.height = height;
    f.weight = weight;
    f.setFaceName(gbk(utf8Face));
    return f.write();
}

// A top-level window that paints a background we know: a solid colour, or
// stripes so that a stray pixel of any colour would show.
class Backdrop : public QWidget {
public:
    explicit Backdrop(QColor colour, bool striped = false)
        : colour_(colour)
        , striped_(striped)
    {
        // With WA_OpaquePaintEvent, Qt does not erase behind the backdrop. Its paint fills every
        // pixel itself, so what it draws is exactly the known background.
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(240, 120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), colour_);
        // The blue stripes are 3 px wide and start every 6 px, so any 3-pixel run across the
        // backdrop meets both colours.
        if (striped_)
            for (int x = 0; x < width(); x += 6)
                p.fillRect(x, 0, 3, height(), QColor(40, 90, 160));
    }

private:
    QColor colour_;
    bool striped_;
};

// The label is a child of the backdrop and is destroyed with it. label stays null when create
// refuses the record.
struct Scene {
    std::unique_ptr<Backdrop> backdrop;
    cover::TransLabelWidget* label = nullptr;
};

// A label at (20, 20), 200 x 80, over a backdrop, both shown.
Scene makeScene(const base::Bytes& record, QColor background = QColor(128, 128, 128), bool striped = false)
{
    Scene s;
    s.backdrop = std::make_unique<Backdrop>(background, striped);
    cover::CreateParams p;
    p.record = record;
    p.parent = s.backdrop.get();
    p.geometry = QRect(20, 20, 200, 80);
    // create's result is cast straight to the label type. A refused record gives null, and the
    // label is then neither shown nor used.
    s.label = static_cast<cover::TransLabelWidget*>(cover::TransLabelWidget::create(p));
    if (s.label)
        s.label->show();
    s.backdrop->show();
    // The pending events are processed, so both widgets have painted before the test grabs
    // anything.
    settle();
    return s;
}

// The default font is 40 px, which is large enough that glyph ink clearly outweighs antialiased
// edges.
base::Bytes record(const char* utf8Caption, base::Colour colour, const base::Bytes& font = fontRecord(-40))
{
    cover::core::TransLabelSettings s;
    s.caption = gbk(utf8Caption);
    s.textColour = colour;
    s.font = font;
    return s.write();
}

// What is on the screen now, without painting anything: the window's
// backing store as last painted.
QImage onScreen(QWidget* topLevel)
{
    // Reads the window as it was last painted, without painting anew. grab renders a fresh paint,
    // so comparing the two shows whether a set left the screen up to date before it returned.
    return QGuiApplication::primaryScreen()
        ->grabWindow(topLevel->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QRect rectIn(QWidget* w, QWidget* topLevel)
{
    // Maps the widget's origin into the top-level window's coordinates, so areas from rectIn line
    // up with whole-window images.
    return QRect(w->mapTo(topLevel, QPoint(0, 0)), w->size());
}

int distance(QRgb a, QRgb b)
{
    // The sum of the absolute channel differences, ranging from 0 to 765. For example, (255,0,0)
    // against (200,0,0) gives 55.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// The bounding box of the pixels of `img` within `area` that are close to
// `colour`; empty when there are none.
QRect boxOf(const QImage& img, QRgb colour, QRect area, int tolerance = 40)
{
    // A QRect united with a null rect becomes the other rect, so growing one pixel at a time
    // yields the bounding box of the matches.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(img.pixel(x, y), colour) <= tolerance)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The bounding box of the pixels in which two pictures differ.
QRect diffBox(const QImage& a, const QImage& b, QRect area, int tolerance = 24)
{
    // Pixels count only when they differ by more than the tolerance, so small antialiasing drift
    // is ignored.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (distance(a.pixel(x, y), b.pixel(x, y)) > tolerance)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Whether any pixel of the row range [top, bottom) within the columns of
// `area` differs between the pictures.
bool inkInRows(const QImage& shown, const QImage& bare, QRect area, int top, int bottom)
{
    // The rows are relative to the area's top. For example, top 1 and bottom 11 check rows
    // area.top()+1 through area.top()+10.
    return !diffBox(shown, bare, QRect(area.left(), area.top() + top, area.width(), bottom - top)).isEmpty();
}

// The window with the label hidden: what lies beneath the label.
QImage bareOf(QWidget* window, QWidget* label)
{
    // After grabbing, the label is shown again and settled, so the caller carries on with the
    // label drawn as before.
    label->hide();
    const QImage bare = grab(window);
    label->show();
    settle();
    return bare;
}

void setText(cover::Control* c, const char* utf8)
{
    // The caption is converted to GBK before it is set, because the labels hold GBK text.
    c->set(Props::kCaption, gbk(utf8));
}

cover::Control* labelOf(app::Form& form, const char* utf8Name)
{
    // Finds the control by the entry id of its name in the form's own layout.
    return form.control(idOf(form.layout(), utf8Name));
}

} // namespace

TEST(TransLabel, EmptyCaptionLeavesTheBackgroundUntouched)
{
    // Red text with an empty caption, over the yellow backdrop with blue stripes.
    Scene s = makeScene(record("", colourRef(255, 0, 0)), QColor(200, 180, 40), true);
    const QImage withLabel = grab(s.backdrop.get());
    const QImage bare = bareOf(s.backdrop.get(), s.label);
    // With an empty caption the label adds nothing to the picture, stripes included.
    EXPECT_EQ(withLabel, bare);

    // And after a set that leaves the caption empty, on the screen as well.
    setText(s.label, "");
    // The screen, not a fresh render, is compared here: the set's own repaint must leave exactly
    // the bare background.
    EXPECT_EQ(onScreen(s.backdrop.get()), bare);
}

TEST(TransLabel, IsNeverOpaque)
{
    Scene s = makeScene(record("字", 0));
    // The label neither fills its background nor claims an opaque paint, and it never takes focus.
    EXPECT_FALSE(s.label->autoFillBackground());
    EXPECT_FALSE(s.label->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_EQ(s.label->focusPolicy(), Qt::NoFocus);
}

TEST(TransLabel, DrawsOnlyGlyphPixelsInTheTextColour)
{
    Scene s = makeScene(record("字", colourRef(255, 0, 0)), QColor(200, 180, 40), true);
    const QImage shown = grab(s.backdrop.get());
    const QImage bare = bareOf(s.backdrop.get(), s.label);
    const QRect area = rectIn(s.label, s.backdrop.get());
    // The difference is taken over the whole window, so any ink drawn outside the label would be
    // caught.
    const QRect ink = diffBox(shown, bare, shown.rect());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_TRUE(area.contains(ink)) << "ink outside the label";
    // Most of the label still shows the stripes beneath it.
    int same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            same += shown.pixel(x, y) == bare.pixel(x, y);
    // At least three quarters of the label must be unchanged. For 200 × 80 = 16000 pixels, that
    // means more than 12000.
    EXPECT_GT(same, area.width() * area.height() * 3 / 4);
    // Some glyph pixels must lie within distance 40 of pure red, which shows the text colour is
    // used as stored.
    EXPECT_FALSE(boxOf(shown, qRgb(255, 0, 0), area).isEmpty());

    // Disabled, it looks the same.
    s.label->setEnabled(false);
    // Disabling the label must not grey its text or change anything else that is drawn.
    EXPECT_EQ(grab(s.backdrop.get()), shown);
}

TEST(TransLabel, SetRepaintsBeneathAndDrawsBeforeItReturns)
{
    Scene s = makeScene(record("甲", colourRef(255, 0, 0)), QColor(200, 180, 40), true);
    QWidget* top = s.backdrop.get();
    const QImage before = onScreen(top);

    // Spy on paints: the backdrop beneath must be painted before the label,
    // and both while the set runs.
    struct Spy : QObject {
        // Records each watched object that receives a paint event, in the order the paints arrive.
        std::vector<QObject*> order;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                order.push_back(o);
            // Returning false lets each paint go on to its widget.
            return false;
        }
    } spy;
    top->installEventFilter(&spy);
    s.label->installEventFilter(&spy);
    setText(s.label, "乙");
    top->removeEventFilter(&spy);
    s.label->removeEventFilter(&spy);
    // Exactly two paints, the backdrop and then the label, must happen inside setText, before any
    // settle could have run them.
    ASSERT_EQ(spy.order.size(), 2u);
    EXPECT_EQ(spy.order[0], top);
    EXPECT_EQ(spy.order[1], s.label);

    // The screen shows exactly what a full fresh paint shows: "乙" alone,
    // with no trace of "甲".
    const QImage now = onScreen(top);
    EXPECT_NE(now, before);
    // The screen differs from before and equals a fresh render, so no ink from "甲" is left behind.
    EXPECT_EQ(now, grab(top));
}

TEST(TransLabel, HiddenLabelSetDrawsNothingUntilShown)
{
    Scene s = makeScene(record("甲", colourRef(255, 0, 0)), QColor(200, 180, 40), true);
    QWidget* top = s.backdrop.get();
    // The label is hidden and settled before the bare screen is taken as the reference.
    s.label->hide();
    settle();
    const QImage bare = onScreen(top);
    setText(s.label, "乙乙乙");
    // While the label is hidden, the set changes its caption but leaves the screen untouched.
    EXPECT_EQ(onScreen(top), bare);
    EXPECT_EQ(s.label->get(Props::kCaption), base::Value(gbk("乙乙乙")));

    s.label->show();
    settle();
    const QImage shown = onScreen(top);
    EXPECT_FALSE(boxOf(shown, qRgb(255, 0, 0), rectIn(s.label, top)).isEmpty());
    // Once the label is shown and settled, the red ink is there and the screen matches a fresh
    // render.
    EXPECT_EQ(shown, grab(top));
}

TEST(TransLabel, EffectsDrawTheirPassAtItsOffset)
{
    const QRgb red = qRgb(255, 0, 0);
    // The solid square glyph fills a plain box, so its red bounding box moves by exactly each
    // effect's offset. This is shown over the default grey backdrop.
    Scene plain = makeScene(record("■", colourRef(255, 0, 0)));
    const QRect area = rectIn(plain.label, plain.backdrop.get());
    const QRect caption = boxOf(grab(plain.backdrop.get()), red, area);
    ASSERT_FALSE(caption.isEmpty());

    struct Case {
        int effect;
        QRgb pass;
        QPoint passOffset, captionOffset;
    };
    // Sunken draws a white pass 1 px down and right beneath the caption. Raised moves the caption
    // by (1, 1) over a white pass left in place. Shadow draws a black pass 2 px away.
    const Case cases[] = {
        {1, qRgb(255, 255, 255), {1, 1}, {0, 0}}, // sunken
        {2, qRgb(255, 255, 255), {0, 0}, {1, 1}}, // raised
        {3, qRgb(0, 0, 0), {2, 2}, {0, 0}}, // shadow
    };
    for (const auto& c : cases) {
        plain.label->set(Props::kTextEffect, c.effect);
        const QImage img = grab(plain.backdrop.get());
        // On the grey (128,128,128) backdrop, red, white and black sit far apart, so tolerance 40
        // separates each pass from the caption.
        EXPECT_EQ(boxOf(img, red, area), caption.translated(c.captionOffset)) << "effect " << c.effect;
        EXPECT_EQ(boxOf(img, c.pass, area), caption.translated(c.passOffset)) << "effect " << c.effect;
    }
    // 5 is clamped to 3: a shadow; an effect read from a record as 7 is none.
    plain.label->set(Props::kTextEffect, 3);
    // The picture is taken at effect 3 first, so that setting 5 can be compared against a real
    // shadow.
    const QImage shadow = grab(plain.backdrop.get());
    plain.label->set(Props::kTextEffect, 5);
    // The value read back after the set is the clamped 3, not the 5 that was passed in.
    EXPECT_EQ(plain.label->get(Props::kTextEffect), base::Value(std::int32_t{3}));
    EXPECT_EQ(grab(plain.backdrop.get()), shadow);

    cover::core::TransLabelSettings odd;
    odd.caption = gbk("■");
    odd.textColour = colourRef(255, 0, 0);
    odd.font = fontRecord(-40);
    odd.textEffect = 7;
    Scene stored = makeScene(odd.write());
    // A record read from bytes keeps 7 as it is, unclamped, and draws like effect 0.
    EXPECT_EQ(stored.label->get(Props::kTextEffect), base::Value(std::int32_t{7}));
    plain.label->set(Props::kTextEffect, 0);
    // Both scenes have the same geometry and the same default backdrop, so their grabs compare
    // pixel for pixel.
    EXPECT_EQ(grab(stored.backdrop.get()), grab(plain.backdrop.get()));
}

TEST(TransLabel, AlignmentsPlaceTheLineAndClampWhenSet)
{
    Scene s = makeScene(record("字", colourRef(255, 0, 0)));
    QWidget* top = s.backdrop.get();
    const QRect area = rectIn(s.label, top);
    const QRgb red = qRgb(255, 0, 0);
    const QRect leftCentre = boxOf(grab(top), red, area);
    ASSERT_FALSE(leftCentre.isEmpty());
    // By default the text sits within 4 px of the left edge and within 3 px of the vertical
    // centre.
    EXPECT_LE(leftCentre.left() - area.left(), 4);
    EXPECT_NEAR(leftCentre.center().y() - area.top(), area.height() / 2, 3);

    s.label->set(Props::kHAlign, 2);
    // hAlign 2 puts the glyph at the right edge and 1 centres it. vAlign 0 puts it at the top and
    // 2 at the bottom, which allows the larger margin glyphs leave below.
    EXPECT_NEAR(area.right() - boxOf(grab(top), red, area).right(), 0, 4);
    s.label->set(Props::kHAlign, 1);
    EXPECT_NEAR(boxOf(grab(top), red, area).center().x(), area.center().x(), 3);
    s.label->set(Props::kVAlign, 0);
    EXPECT_LE(boxOf(grab(top), red, area).top() - area.top(), 6);
    s.label->set(Props::kVAlign, 2);
    EXPECT_LE(area.bottom() - boxOf(grab(top), red, area).bottom(), 8);

    // -1 is stored as 0 (left, top), 3 as 2.
    s.label->set(Props::kHAlign, -1);
    s.label->set(Props::kVAlign, 1);
    EXPECT_EQ(s.label->get(Props::kHAlign), base::Value(std::int32_t{0}));
    EXPECT_EQ(boxOf(grab(top), red, area), leftCentre);
    s.label->set(Props::kVAlign, 3);
    EXPECT_EQ(s.label->get(Props::kVAlign), base::Value(std::int32_t{2}));
}

TEST(TransLabel, MnemonicUnderlinesTheNextCharacter)
{
    const QRgb black = qRgb(0, 0, 0);
    // Black text in a 30 px font over plain white, so the letters and any added line stand out.
    Scene s = makeScene(record("AB", 0, fontRecord(-30)), QColor(255, 255, 255));
    QWidget* top = s.backdrop.get();
    const QRect area = rectIn(s.label, top);
    const QImage plain = grab(top);
    setText(s.label, "A&B");
    const QImage marked = grab(top);
    // The same letters, plus a line under the second one only.
    const QRect extra = diffBox(marked, plain, area);
    ASSERT_FALSE(extra.isEmpty());
    // Tolerance 200 also counts antialiased grey edges as part of the letters.
    const QRect letters = boxOf(plain, black, area, 200);
    // The added line must lie in the lower half and start beyond the first third of the letters,
    // which places it under B.
    EXPECT_GT(extra.top(), letters.top() + letters.height() / 2);
    EXPECT_GT(extra.left(), letters.left() + letters.width() / 3);

    setText(s.label, "A&&B");
    const QRect amp = boxOf(grab(top), black, area, 200);
    // "&&" draws one literal ampersand, which widens the text by more than 10 px.
    EXPECT_GT(amp.width(), letters.width() + 10) << "an ampersand between the letters";
}

TEST(TransLabel, CharactersBeyondTheFaceStillDraw)
{
    // Armenian is not in the CJK faces (font fallback draws it); U+20000 is
    // beyond the 16-bit range (a surrogate pair on the way).
    for (const char* text : {"Ա", "𠀀"}) {
        // Tolerance 120 admits antialiased reds. A red box wider than 8 px shows a glyph was drawn
        // rather than nothing.
        Scene s = makeScene(record(text, colourRef(255, 0, 0)), QColor(255, 255, 255));
        const QRect area = rectIn(s.label, s.backdrop.get());
        EXPECT_GT(boxOf(grab(s.backdrop.get()), qRgb(255, 0, 0), area, 120).width(), 8) << text;
    }
}

TEST(TransLabel, WithoutRecordShowsDefaultsInDefaultFont)
{
    // An empty record still makes a label, and all of its values come back as the defaults.
    Scene s = makeScene({}, QColor(255, 255, 255));
    ASSERT_NE(s.label, nullptr);
    EXPECT_EQ(s.label->get(Props::kCaption), base::Value(gbk("透明标签")));
    EXPECT_EQ(s.label->get(Props::kTextEffect), base::Value(std::int32_t{0}));
    EXPECT_EQ(s.label->get(Props::kFont), base::Value(base::Bytes{}));
    EXPECT_EQ(s.label->get(Props::kTextColour), base::Value(base::Colour{0}));
    EXPECT_EQ(s.label->get(Props::kHAlign), base::Value(std::int32_t{0}));
    EXPECT_EQ(s.label->get(Props::kWordWrap), base::Value(std::int32_t{0}));
    EXPECT_EQ(s.label->get(Props::kVAlign), base::Value(std::int32_t{1}));

    QWidget* top = s.backdrop.get();
    const QRect area = rectIn(s.label, top);
    const QImage img = grab(top);
    const QRect ink = diffBox(img, bareOf(top, s.label), area);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_LE(ink.left() - area.left(), 2) << "left";
    EXPECT_NEAR(ink.center().y() - area.top(), area.height() / 2, 2) << "vertically centred";
    // The default font is 12 px, so four characters take about 4 × 12 = 48 px on one line no
    // taller than 13 px.
    EXPECT_LE(ink.height(), 13) << "the 12 px default font, one line";
    EXPECT_NEAR(ink.width(), 4 * 12, 4) << "four characters of 12 px";
    EXPECT_FALSE(boxOf(img, qRgb(0, 0, 0), area, 60).isEmpty()) << "black";
}

TEST(TransLabel, RefusedRecordMakesNoLabel)
{
    // These are two records that create refuses: one whose first byte is set to 2, and one cut to
    // ten bytes.
    base::Bytes tooNew = cover::core::TransLabelSettings{}.write();
    tooNew[0] = 2;
    base::Bytes truncated = cover::core::TransLabelSettings{}.write();
    truncated.resize(10);
    for (const auto& rec : {tooNew, truncated}) {
        Backdrop parent(Qt::white);
        cover::CreateParams p;
        p.record = rec;
        p.parent = &parent;
        p.geometry = QRect(0, 0, 50, 20);
        // A refused record gives null and must leave no child widget under the parent.
        EXPECT_EQ(cover::TransLabelWidget::create(p), nullptr);
        EXPECT_TRUE(parent.findChildren<QWidget*>().isEmpty());
    }
}

// ---- The nine labels of the main window -----------------------------------

TEST(StoredLabels, HoldTheirStoredSettings)
{
    // The form is built from the stored layout, shown offscreen with no skin.
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    struct Want {
        const char* name;
        const char* parent; // nullptr: the main window
        QRect geometry;
        const char* caption;
        int fontHeight, weight, italic; // fontHeight 0: no font record
        const char* face;
        base::Colour colour;
        int wordWrap;
    };
    const Want wants[] = {
        {"透明标签1", "图片框1", {129, 140, 263, 76}, "语 文", -80, 700, 0, "宋体", colourRef(58, 67, 68), 0},
        {"透明标签2", "图片框1", {403, 164, 26, 35}, "3", -48, 700, 0, "", colourRef(245, 245, 245), 0},
        {"透明标签3",
         "图片框1",
         {28, 34, 130, 30},
         "经全国中小学教材审定委员会         2004年初审通过",
         -10,
         400,
         0,
         "微软雅黑",
         0,
         1},
        {"透明标签4", "图片框1", {262, 216, 56, 24}, "必 修", -16, 700, 0, "宋体", colourRef(240, 240, 240), 0},
        {"透明标签5",
         "图片框1",
         {181, 267, 240, 80},
         "vuvovar 课程教材研究所\r\n\r\n中学语文课程教材研究开发中心   著作\r\n\r\nzare中文系 语文教育研究所",
         -12,
         400,
         0,
         "宋体",
         colourRef(43, 43, 43),
         1},
        {"透明标签8", "图片框2", {414, 416, 128, 24}, "人 民 教 育 出 版 社", -12, 400, 1, "", 0, 0},
        {"透明标签6", nullptr, {632, 8, 128, 40}, "胡编区", -35, 700, 0, "", colourRef(255, 0, 0), 0},
        {"透明标签7", nullptr, {568, 512, 248, 64}, "建议图片上面以白色为主，比如 白云天空", -24, 400, 0, "", 0, 1},
        {"透明标签9", nullptr, {696, 800, 112, 32}, "发布地点：青石书屋", 0, 0, 0, "", 0, 0},
    };
    for (const auto& w : wants) {
        SCOPED_TRACE(w.name);
        cover::Control* c = labelOf(*form, w.name);
        ASSERT_NE(c, nullptr);
        // Labels on the window sit in its client area. Those inside a picture box sit in that
        // box's child host, not in the box's own widget.
        QWidget* parent = form->window()->client();
        if (w.parent)
            parent = dynamic_cast<cover::Container*>(labelOf(*form, w.parent))->childHost();
        EXPECT_EQ(c->widget()->parentWidget(), parent);
        EXPECT_EQ(c->widget()->geometry(), w.geometry);
        EXPECT_TRUE(c->widget()->isVisible());
        EXPECT_EQ(c->get(Props::kCaption), base::Value(gbk(w.caption)));
        EXPECT_EQ(c->get(Props::kTextEffect), base::Value(std::int32_t{0}));
        EXPECT_EQ(c->get(Props::kTextColour), base::Value(w.colour));
        EXPECT_EQ(c->get(Props::kHAlign), base::Value(std::int32_t{0}));
        EXPECT_EQ(c->get(Props::kWordWrap), base::Value(std::int32_t{w.wordWrap}));
        EXPECT_EQ(c->get(Props::kVAlign), base::Value(std::int32_t{1}));
        // 透明标签9 stores no font, so parse yields nothing for it and the font checks are skipped.
        const auto font = cover::core::FontRecord::parse(std::get<base::Bytes>(c->get(Props::kFont)));
        if (w.fontHeight == 0) {
            EXPECT_FALSE(font);
            continue;
        }
        ASSERT_TRUE(font);
        EXPECT_EQ(font->height, w.fontHeight);
        EXPECT_EQ(font->weight, w.weight);
        EXPECT_EQ(font->italic, w.italic);
        EXPECT_EQ(font->faceName(), gbk(w.face));
        // Width, underline and strike-out are zero in every stored font.
        EXPECT_EQ(font->width, 0);
        EXPECT_EQ(font->underline, 0);
        EXPECT_EQ(font->strikeOut, 0);
    }
}

class StoredLabelsOnKnownBackground : public ::testing::Test {
protected:
    // Each picture box gets an empty picture and a colour set under property 9, so the labels sit
    // over flat colours the tests know.
    void SetUp() override
    {
        form = buildStoredForm();
        ASSERT_TRUE(form);
        window = form->window();
        // Plain known backgrounds in place of the cover pictures.
        form->set(idOf(form->layout(), "图片框1"), cover::core::PicBoxSettings::kPicture, base::Bytes{});
        form->set(idOf(form->layout(), "图片框1"), 9, colourRef(163, 129, 82));
        form->set(idOf(form->layout(), "图片框2"), cover::core::PicBoxSettings::kPicture, base::Bytes{});
        form->set(idOf(form->layout(), "图片框2"), 9, colourRef(250, 250, 250));
        settle();
    }
    // Gives the named widget's rectangle in the window's coordinates.
    QRect areaOf(const char* name) { return rectIn(widgetNamed(*form, name), window); }

    std::unique_ptr<app::Form> form;
    QWidget* window = nullptr;
};

TEST_F(StoredLabelsOnKnownBackground, EmptyVolumeNumberLeavesTheBareDisc)
{
    cover::Control* label = labelOf(*form, "透明标签2");
    const QRect area = areaOf("透明标签2");
    // bare is the window with the label hidden. before is the screen while the near-white "3" is
    // shown.
    const QImage bare = bareOf(window, label->widget());
    const QImage before = onScreen(window);
    ASSERT_FALSE(boxOf(before, qRgb(245, 245, 245), area, 30).isEmpty()) << "the near-white 3 is there";

    setText(label, "");
    // On the screen at once, no paint cycle in between: only the background.
    const QImage after = onScreen(window);
    // With tolerance 0, the label's area on screen must equal the bare background exactly.
    EXPECT_TRUE(diffBox(after, bare, area, 0).isEmpty());
    EXPECT_TRUE(boxOf(after, qRgb(245, 245, 245), area, 30).isEmpty());
}

TEST_F(StoredLabelsOnKnownBackground, EachSetIsOnScreenBeforeItReturns)
{
    const char* names[] = {"透明标签1", "透明标签2", "透明标签3", "透明标签4", "透明标签5", "透明标签8"};
    const char* texts[] = {"数 学", "7", "审定", "选 修", "某某出版社", "某 某 出 版 社"};
    // Each set is checked on the screen against a fresh render of the same area, with no settle in
    // between.
    for (int i = 0; i < 6; ++i) {
        setText(labelOf(*form, names[i]), texts[i]);
        const QRect area = areaOf(names[i]);
        const QImage screen = onScreen(window);
        const QImage fresh = grab(window);
        EXPECT_TRUE(diffBox(screen, fresh, area, 0).isEmpty()) << names[i];
    }
}

TEST_F(StoredLabelsOnKnownBackground, CrLfInASingleLineLabelStaysOnOneLine)
{
    cover::Control* label = labelOf(*form, "透明标签1");
    // In a single-line label, CR LF is drawn the same as the single-space version "语 文".
    setText(label, "语\r\n文");
    const QImage broken = grab(window);
    setText(label, "语 文");
    EXPECT_EQ(broken, grab(window)) << "CR LF shows as one space-wide gap";
    setText(label, "语\n文");
    EXPECT_EQ(broken, grab(window)) << "so does a lone LF";
}

TEST_F(StoredLabelsOnKnownBackground, EditorsBlockStartsAtTheTopWithEmptyLines)
{
    QWidget* label = widgetNamed(*form, "透明标签5");
    const QRect area = areaOf("透明标签5");
    const QImage shown = grab(window);
    // Each line is a 12-row band, and rows 1 to 10 of each band are checked. Bands 1 and 3 must be
    // empty.
    const QImage bare = bareOf(window, label);
    // Five lines of 12 px from the top edge, though the alignment says
    // centre: text, empty, text, empty, text.
    const bool want[] = {true, false, true, false, true};
    for (int line = 0; line < 5; ++line)
        EXPECT_EQ(inkInRows(shown, bare, area, line * 12 + 1, line * 12 + 11), want[line]) << "line " << line;
    EXPECT_LE(diffBox(shown, bare, area).top() - area.top(), 3) << "starts at the top edge";
    // Rows 62 to 79, the rest of the 80 px label, must carry no ink.
    EXPECT_FALSE(inkInRows(shown, bare, area, 62, 80)) << "nothing below the fifth line";
}

TEST_F(StoredLabelsOnKnownBackground, TooLongPublisherLineIsCutAtTheRightEdge)
{
    cover::Control* label = labelOf(*form, "透明标签8");
    const QRect area = areaOf("透明标签8");
    setText(label, "人 民 教 育 出 版 社 人 民 教 育 出 版 社");
    const QImage shown = grab(window);
    const QImage bare = bareOf(window, label->widget());
    // The search area is widened by 30 px to the right, above and below, so ink spilling past the
    // label would be counted.
    const QRect ink = diffBox(shown, bare, area.adjusted(0, -30, 30, 30));
    ASSERT_FALSE(ink.isEmpty());
    // The ink stops at the label's last column: the line is cut there, not wrapped or shrunk.
    EXPECT_EQ(ink.right(), area.right()) << "runs up to the edge and no further";
    EXPECT_GE(ink.top(), area.top());
    EXPECT_LE(ink.bottom(), area.bottom());
    // No more than 14 rows of ink means the 12 px text stays on a single line.
    EXPECT_LE(ink.height(), 14) << "one line";
}

TEST_F(StoredLabelsOnKnownBackground, CourseKindIsCentredVertically)
{
    QWidget* label = widgetNamed(*form, "透明标签4");
    const QRect area = areaOf("透明标签4");
    const QImage shown = grab(window);
    const QRect ink = diffBox(shown, bareOf(window, label), area);
    ASSERT_FALSE(ink.isEmpty());
    // The ink is centred within 2 px vertically and drawn in the light (240,240,240) colour.
    EXPECT_NEAR(ink.center().y(), area.center().y(), 2);
    EXPECT_FALSE(boxOf(shown, qRgb(240, 240, 240), area, 30).isEmpty()) << "light text";
}

TEST_F(StoredLabelsOnKnownBackground, MovedLabelIsRedrawnAtOnceInItsNewPlace)
{
    const std::uint32_t id = idOf(form->layout(), "透明标签2");
    const QRect before = areaOf("透明标签2");
    // The move is made through the form. Both the old and the new place must be redrawn before set
    // returns.
    form->set(id, 0, std::int32_t{300}); // left
    const QRect after = areaOf("透明标签2");
    ASSERT_NE(before, after);
    // Without a paint cycle: the old place shows only the background, the new
    // one the caption.
    const QImage screen = onScreen(window);
    const QImage fresh = grab(window);
    // Once the label has moved, the old area on screen matches a fresh render and keeps no trace
    // of the old caption.
    EXPECT_TRUE(diffBox(screen, fresh, before, 0).isEmpty());
    EXPECT_TRUE(diffBox(screen, fresh, after, 0).isEmpty());
    EXPECT_FALSE(boxOf(screen, qRgb(245, 245, 245), after, 30).isEmpty());
}

TEST_F(StoredLabelsOnKnownBackground, PublisherLineStaysOverANewIllustration)
{
    QWidget* label = widgetNamed(*form, "透明标签8");
    const QRect area = areaOf("透明标签8");
    // 图片框2 gets a new colour under property 9 while the publisher label stays on top of it.
    form->set(idOf(form->layout(), "图片框2"), 9, colourRef(120, 200, 120));
    settle();
    const QImage screen = onScreen(window);
    EXPECT_TRUE(diffBox(screen, grab(window), area, 0).isEmpty());
    // A pixel just inside the label shows the new colour through it, because the label draws no
    // background of its own.
    EXPECT_EQ(screen.pixel(area.left() + 1, area.top() + 1), qRgb(120, 200, 120)) << "the new background";
    EXPECT_FALSE(diffBox(screen, bareOf(window, label), area).isEmpty()) << "and the caption over it";
}
