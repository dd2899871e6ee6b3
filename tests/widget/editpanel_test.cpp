// The editing panel under the user's hands: what the boxes read back, how
// Enter, Tab and Esc behave in them, the single-line box's text line, and
// the two buttons with the compose action.
#include "window_test.h"

#include "app/core/layout.h"
#include "app/startup.h"
#include "cover/buttonwidget.h"
#include "cover/core/font_record.h"
#include "cover/editboxwidget.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>

using namespace testsupport;

namespace {

// These counters live at file scope because the handlers are plain lambdas without a fixture.
// SetUp zeroes them so counts never carry over from one test to the next.
int composeRuns = 0;
int illustrationRuns = 0;

// The real compose action, counted; illustration loading only counted (its
// dialog would wait for a user).
app::HandlerTable countingHandlers()
{
    // The counting table starts from the system handlers, so every entry not replaced below
    // behaves as in the real window.
    app::HandlerTable h = app::systemHandlers({});
    // The original compose is captured by value before its table entry is overwritten. The wrapper
    // therefore counts and then still copies boxes to labels; capturing by reference would make it
    // call itself.
    h[app::core::handler::Compose] = [compose = h[app::core::handler::Compose]](app::Form& f) {
        ++composeRuns;
        compose(f);
    };
    // Illustration loading is counted and never run, so no file dialog opens and waits.
    h[app::core::handler::LoadIllustration] = [](app::Form&) { ++illustrationRuns; };
    return h;
}

void sendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
}

void sendMouse(QWidget* to, QEvent::Type type, QPoint at)
{
    // Press and move report the left button held, and release reports none, since the buttons
    // field describes the state after the event.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The global position is derived from the local one, so widgets that read either see the same
    // point.
    QMouseEvent e(type, QPointF(at), QPointF(to->mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(to, &e);
}

// This gives the GBK bytes of a UTF-8 literal, the form in which box contents come back from
// form->get.
std::string contentOf(const char* utf8)
{
    return gbk(utf8);
}

class EditPanelTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The counters are reset before open, because the window is built with the counting
        // handlers and could run them while opening.
        composeRuns = illustrationRuns = 0;
        open(countingHandlers());
    }
    void TearDown() override
    {
        // settle runs after the base teardown, so events that teardown queued are handled before
        // the next test's window opens.
        WindowTest::TearDown();
        settle();
    }

    cover::EditBoxWidget* box(const char* name) { return dynamic_cast<cover::EditBoxWidget*>(w(name)); }
    QWidget* w(const char* name) { return widgetNamed(*form, name); }
    std::uint32_t id(const char* name) { return idOf(form->layout(), name); }
    // Property 8 exactly as it comes back: the text of a box or a label.
    std::string text(const char* name)
    {
        return std::get<std::string>(form->get(id(name), cover::core::EditBoxSettings::kContent));
    }
    void setText(const char* name, const std::string& gbkText)
    {
        form->set(id(name), cover::core::EditBoxSettings::kContent, gbkText);
    }

    // The ASSERT fails the calling test at once if the focus landed anywhere other than the named
    // entry.
    void focusBox(const char* name)
    {
        w(name)->setFocus(Qt::OtherFocusReason);
        settle();
        ASSERT_EQ(focusedName(), name);
    }
    std::string focusedName()
    {
        // A negative entry means the focused widget is not one of the form's entries; it is
        // reported as "(none)" rather than dereferenced.
        const int e = form->entryOfWidget(QApplication::focusWidget());
        return e < 0 ? std::string("(none)") : w2name(form->widgetOfEntry(e));
    }
    static std::string w2name(QWidget* widget) { return widget->objectName().toStdString(); }
    // Keys go where the user's keys go: to the widget holding the focus.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& t = {})
    {
        sendKey(QApplication::focusWidget(), k, mods, t);
        settle();
    }
    void type(const QString& s)
    {
        // An ASCII letter gets its key code plus its text ('x' gives Qt::Key_A + 23, which is
        // Qt::Key_X). Any other character is sent as text with key code 0.
        for (const QChar c : s)
            key(c.isLetter() && c.unicode() < 128 ? Qt::Key_A + (c.toUpper().unicode() - 'A') : 0, Qt::NoModifier, c);
    }
    // One code point goes in as one key event, even when it needs a surrogate pair in UTF-16.
    void typeUcs4(char32_t c) { key(0, Qt::NoModifier, QString::fromUcs4(&c, 1)); }
    void click(QWidget* target, QPoint at)
    {
        sendMouse(target, QEvent::MouseButtonPress, at);
        sendMouse(target, QEvent::MouseButtonRelease, at);
        settle();
    }
};

// In GBK this is 13 two-byte characters (26 bytes), 9 spaces, "2004" (4 bytes) and 5 more two-byte
// characters (10 bytes), 49 bytes in all, the size checked below.
const char* const kBox1 = "经全国中小学教材审定委员会         2004年初审通过";
// Five lines joined by four CR LF pairs, two of them empty lines.
const char* const kBox5 =
    "vuvovar 课程教材研究所\r\n\r\n中学语文课程教材研究开发中心   著作\r\n\r\nzare中文系 语文教育研究所";

} // namespace

TEST_F(EditPanelTest, BoxesReadBackTheirStoredTextsRightAfterStart)
{
    struct Row {
        const char* box;
        const char* utf8;
    };
    const Row rows[] = {
        {"编辑框1", kBox1},   {"编辑框2", "语 文"}, {"编辑框3", "3"},
        {"编辑框4", "必 修"}, {"编辑框5", kBox5},   {"编辑框6", "人 民 教 育 出 版 社"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(text(r.box), contentOf(r.utf8)) << r.box;

    // However the box wraps it on screen, the approval note has no break.
    EXPECT_EQ(text("编辑框1").size(), 49u);
    EXPECT_EQ(text("编辑框1").find_first_of("\r\n"), std::string::npos);
    auto* editor1 = static_cast<QTextEdit*>(box("编辑框1")->editor());
    // A zero height would mean the document was never laid out, making the wrap check below
    // meaningless.
    EXPECT_GT(editor1->document()->documentLayout()->documentSize().height(), 1) << "no lines laid out";
    // The stored text has no break, yet its single block lays out on more than one line, so the
    // wrapping exists on screen only.
    EXPECT_GT(editor1->document()->firstBlock().layout()->lineCount(), 1) << "the long line should wrap";

    const std::string five = text("编辑框5");
    int pairs = 0;
    // Searching from i + 2 steps past each CR LF found, so no pair is counted twice.
    for (std::size_t i = five.find("\r\n"); i != std::string::npos; i = five.find("\r\n", i + 2))
        ++pairs;
    EXPECT_EQ(pairs, 4);
    // Four LFs and four CR LF pairs together mean no LF stands without its CR.
    EXPECT_EQ(std::count(five.begin(), five.end(), '\n'), 4) << "every line break is CR LF";
}

TEST_F(EditPanelTest, EnterInAMultiLineBoxBreaksTheLine)
{
    focusBox("编辑框5");
    // Ctrl+End puts the caret after the preset text, so the break is appended, not inserted.
    key(Qt::Key_End, Qt::ControlModifier);
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    type("x");
    EXPECT_EQ(text("编辑框5"), contentOf(kBox5) + "\r\nx");
    // Shift+Enter and the keypad's Enter break the line the same way.
    key(Qt::Key_Return, Qt::ShiftModifier, "\r");
    key(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    type("y");
    // x was already followed by one break, and the two further keys add two more, giving
    // "\r\nx\r\n\r\ny".
    EXPECT_EQ(text("编辑框5"), contentOf(kBox5) + "\r\nx\r\n\r\ny");
    // Enter in a box must neither compose nor load an illustration.
    EXPECT_EQ(composeRuns + illustrationRuns, 0);
}

TEST_F(EditPanelTest, EnterInASingleLineBoxChangesNothing)
{
    const char* boxes[] = {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6"};
    const char* labels[] = {"透明标签1", "透明标签2", "透明标签3", "透明标签4", "透明标签5", "透明标签8"};
    // The snapshot covers every box and every label, so a compose started by Enter would show as a
    // changed label.
    auto snapshot = [&] {
        std::vector<std::string> all;
        for (const char* n : boxes)
            all.push_back(text(n));
        for (const char* n : labels)
            all.push_back(text(n));
        return all;
    };
    focusBox("编辑框2");
    // The new text makes a compose detectable: it would copy 新的 into a label and change the
    // snapshot.
    setText("编辑框2", gbk("新的"));
    const auto before = snapshot();
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    key(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(focusedName(), "编辑框2");
    EXPECT_EQ(composeRuns + illustrationRuns, 0);
}

TEST_F(EditPanelTest, TabMovesTheFocusAndIsNeverText)
{
    const std::string five = text("编辑框5");
    focusBox("编辑框5");
    // Tab leaves the multi-line box for 按钮2, so Tab is handled as a focus move even there.
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(focusedName(), "按钮2");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focusedName(), "编辑框5");
    // Ctrl+Tab is left to the box, which inserts nothing either.
    key(Qt::Key_Tab, Qt::ControlModifier, "\t");
    EXPECT_EQ(text("编辑框5"), five);
    EXPECT_EQ(focusedName(), "编辑框5");

    focusBox("编辑框1");
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(focusedName(), "编辑框2");
    EXPECT_EQ(text("编辑框1"), contentOf(kBox1));
}

TEST_F(EditPanelTest, EscInABoxClosesTheWindow)
{
    focusBox("编辑框1");
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->window()->isVisible());
}

TEST_F(EditPanelTest, TabBackIntoABoxKeepsItsCaretAndSelectionAndHidesItMeanwhile)
{
    auto* editor = static_cast<QLineEdit*>(box("编辑框4")->editor());
    const QColor highlight = editor->palette().color(QPalette::Active, QPalette::Highlight);
    // Any pixel in the exact active highlight colour counts as a visible selection.
    auto highlighted = [&] {
        const QImage img = grab(box("编辑框4"));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == highlight)
                    return true;
        return false;
    };

    focusBox("编辑框4");
    EXPECT_EQ(editor->cursorPosition(), 0) << "the caret starts before the first character";
    EXPECT_FALSE(editor->hasSelectedText());
    // Right then Shift+Right selects the second character of 必 修, the space.
    key(Qt::Key_Right);
    key(Qt::Key_Right, Qt::ShiftModifier);
    ASSERT_EQ(editor->selectedText(), QString::fromUtf8(" "));
    EXPECT_TRUE(highlighted());

    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    ASSERT_EQ(focusedName(), "编辑框5");
    EXPECT_FALSE(highlighted()) << "a box without the focus shows no selection";

    key(Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(focusedName(), "编辑框4");
    EXPECT_EQ(editor->selectedText(), QString::fromUtf8(" ")) << "Tab back in selects the same as before";
    // The caret sits at the selection's end, after two characters, as it did before leaving.
    EXPECT_EQ(editor->cursorPosition(), 2);

    // With nothing selected, arriving by Tab selects nothing.
    key(Qt::Key_Home);
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(editor->hasSelectedText());
    EXPECT_EQ(editor->cursorPosition(), 0);
}

TEST_F(EditPanelTest, AMultiLineBoxHidesItsSelectionWithoutTheFocus)
{
    auto* editor = static_cast<QTextEdit*>(box("编辑框5")->editor());
    const QColor highlight = editor->palette().color(QPalette::Active, QPalette::Highlight);
    auto highlighted = [&] {
        const QImage img = grab(box("编辑框5"));
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixelColor(x, y) == highlight)
                    return true;
        return false;
    };
    focusBox("编辑框5");
    key(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_TRUE(editor->textCursor().hasSelection());
    EXPECT_TRUE(highlighted());
    key(Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_FALSE(highlighted()) << "a box without the focus shows no selection";
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(editor->textCursor().hasSelection()) << "the selection is kept";
    EXPECT_TRUE(highlighted());
}

TEST_F(EditPanelTest, ALongTextReadsBackWhole)
{
    QString longText;
    // The piece is five UTF-16 units long, so 20000 repetitions reach exactly 100000 and the
    // truncate cuts nothing.
    while (longText.size() < 100000)
        longText += QString::fromUtf8("封面ab ");
    longText.truncate(100000);

    // Pasted by the user into the narrowest box.
    QApplication::clipboard()->setText(longText);
    focusBox("编辑框3");
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    // Counting after decoding checks characters, not GBK bytes, so a dropped or doubled character
    // shows even if the byte count hides it.
    EXPECT_EQ(platform::fromGbk(text("编辑框3")).size(), 100000);
    EXPECT_EQ(text("编辑框3"), platform::toGbk(longText));

    // And set through property access.
    setText("编辑框6", platform::toGbk(longText));
    EXPECT_EQ(text("编辑框6"), platform::toGbk(longText));
}

TEST_F(EditPanelTest, ACharacterGbkLacksSurvivesReadingAndCompose)
{
    focusBox("编辑框6");
    key(Qt::Key_End);
    typeUcs4(U'\U0001F600'); // an emoji
    typeUcs4(U'\U00020BB7'); // a CJK character beyond GBK
    // Whatever bytes gbk() produces for the two characters outside GBK, the box must return
    // exactly those, and compose must pass them on unchanged.
    const std::string want = gbk("人 民 教 育 出 版 社\U0001F600\U00020BB7");
    EXPECT_EQ(text("编辑框6"), want);
    EXPECT_EQ(platform::gbkToUtf8(text("编辑框6")), "人 民 教 育 出 版 社\U0001F600\U00020BB7");

    click(w("按钮2"), w("按钮2")->rect().center());
    // 编辑框6 is composed into 透明标签8, as in the pairs of the byte-for-byte test.
    EXPECT_EQ(text("透明标签8"), want);
}

TEST_F(EditPanelTest, Button2RunsComposeOnClickAndSpaceButNeverOnEnter)
{
    QWidget* button = w("按钮2");
    click(button, button->rect().center());
    EXPECT_EQ(composeRuns, 1) << "a click";
    // (A synthetic click doesn't move the focus; the user's would.)
    button->setFocus(Qt::MouseFocusReason);
    settle();
    ASSERT_EQ(focusedName(), "按钮2");

    key(Qt::Key_Space, Qt::NoModifier, " ");
    EXPECT_EQ(composeRuns, 2) << "Space";
    // Enter and keypad Enter leave the count at 2, so neither activates the focused button.
    key(Qt::Key_Return, Qt::NoModifier, "\r");
    key(Qt::Key_Enter, Qt::KeypadModifier, "\r");
    EXPECT_EQ(composeRuns, 2) << "Enter";
    EXPECT_EQ(illustrationRuns, 0);
}

TEST_F(EditPanelTest, APressEndingOutsideTheButtonRunsNothing)
{
    QWidget* button = w("按钮1");
    sendMouse(button, QEvent::MouseButtonPress, button->rect().center());
    // The press starts inside the button, but the pointer leaves and is released at (-20, -20),
    // outside it.
    sendMouse(button, QEvent::MouseMove, QPoint(-20, -20));
    sendMouse(button, QEvent::MouseButtonRelease, QPoint(-20, -20));
    settle();
    EXPECT_EQ(illustrationRuns, 0);
    // Arrow keys on a focused button don't wander off along the toolkit's
    // own focus chain either.
    button->setFocus(Qt::OtherFocusReason);
    settle();
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    EXPECT_EQ(focusedName(), "按钮1");

    // A click that ends inside the button does run the handler, which shows the earlier zero was
    // not a broken button.
    click(button, button->rect().center());
    EXPECT_EQ(illustrationRuns, 1);
}

TEST_F(EditPanelTest, ComposeCopiesEachBoxToItsLabelByteForByte)
{
    struct Pair {
        const char* box;
        const char* label;
        std::string text;
    };
    const Pair pairs[] = {
        {"编辑框1", "透明标签3", gbk("  批准\r\n ")},
        {"编辑框2", "透明标签1", gbk("数学 ")},
        {"编辑框3", "透明标签2", gbk("12")},
        {"编辑框4", "透明标签4", gbk(" 选修")},
        {"编辑框5", "透明标签5", gbk("甲\r\n\r\n乙  ")},
        {"编辑框6", "透明标签8", gbk("出版社")},
    };
    // All boxes are set before the single compose, so every label is checked against the same run.
    for (const Pair& p : pairs)
        setText(p.box, p.text);
    // A single-line box keeps a CR LF it is given (it only can't type one).
    for (const Pair& p : pairs)
        ASSERT_EQ(text(p.box), p.text) << p.box;
    click(w("按钮2"), w("按钮2")->rect().center());
    for (const Pair& p : pairs)
        EXPECT_EQ(text(p.label), p.text) << p.box << " -> " << p.label;
    EXPECT_EQ(composeRuns, 1);
}

TEST_F(EditPanelTest, ClearingBox3AndComposingRemovesTheVolumeNumber)
{
    QWidget* cover = w("图片框1");
    QWidget* label = w("透明标签2");
    // The label's rectangle is used to cut the same region from each grab of 图片框1.
    const QRect area = label->geometry();
    const QImage before = grab(cover).copy(area);

    focusBox("编辑框3");
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_Delete);
    ASSERT_EQ(text("编辑框3"), "");
    click(w("按钮2"), w("按钮2")->rect().center());
    EXPECT_EQ(text("透明标签2"), "");

    const QImage after = grab(cover).copy(area);
    // The region must change once the caption is cleared.
    EXPECT_NE(after, before) << "the mark still shows the volume number";
    label->hide();
    const QImage withoutLabel = grab(cover).copy(area);
    label->show();
    // The empty label must draw nothing, so the region equals the grab with the label hidden.
    EXPECT_EQ(after, withoutLabel) << "an empty caption should leave only the picture underneath";
}

TEST_F(EditPanelTest, ASingleLineBoxCentresItsLineWithStripsThatIgnoreTheMouse)
{
    cover::EditBoxWidget* b = box("编辑框2");
    const QRect inside = b->contentsRect();
    const int line = b->lineHeight();
    ASSERT_GT(line, 0);
    const QRect area = b->textArea();
    EXPECT_EQ(area.height(), line);
    // The line sits midway in the contents. For example, a 68-pixel-high contents area and a
    // 48-pixel line leave a (68 - 48) / 2 = 10 pixel offset at the top.
    EXPECT_EQ(area.top() - inside.top(), (inside.height() - line) / 2);
    EXPECT_GT(area.top(), inside.top()) << "48-pixel characters in a 72-pixel box leave room above";
    EXPECT_LT(area.bottom(), inside.bottom()) << "and below";
    EXPECT_EQ(b->geometry(), QRect(576, 158, 168, 72)) << "no box of the panel is below its minimum height";

    // The strips are the background colour.
    const QImage img = grab(b);
    // Four rows are sampled across the full contents width: the top row, the rows just above and
    // just below the line, and the bottom row.
    for (int y : {inside.top(), area.top() - 1, area.bottom() + 1, inside.bottom()})
        for (int x = inside.left(); x <= inside.right(); ++x)
            ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::white)) << "at " << x << "," << y;

    // The mouse in a strip doesn't reach the text; on the line it does.
    QWidget* editor = b->editor();
    const QPoint inStrip(inside.center().x(), inside.top() + 2);
    QWidget* hit = b->childAt(inStrip);
    EXPECT_TRUE(hit != editor) << "a press on the strip goes to the text";
    EXPECT_EQ(b->childAt(area.center()), editor);

    focusBox("编辑框2");
    auto* lineEditor = static_cast<QLineEdit*>(editor);
    lineEditor->setCursorPosition(0);
    // If no child covers the strip, the box itself receives the click. The point lies near the
    // line's right end, where a click reaching the editor would move the caret away from 0.
    QWidget* target = hit ? hit : b;
    const QPoint local = target->mapFrom(b, QPoint(area.right() - 2, inside.top() + 2));
    click(target, local);
    EXPECT_EQ(lineEditor->cursorPosition(), 0) << "a click on the strip moved the caret";
}

TEST_F(EditPanelTest, AMultiLineBoxScrollsToTheCaretWithoutScrollBars)
{
    auto* editor = static_cast<QTextEdit*>(box("编辑框5")->editor());
    EXPECT_EQ(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(editor->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    focusBox("编辑框5");
    key(Qt::Key_End, Qt::ControlModifier);
    // Eight more breaks push the caret below the box's visible height, so it stays in view only if
    // the editor scrolls on its own.
    for (int i = 0; i < 8; ++i)
        key(Qt::Key_Return, Qt::NoModifier, "\r");
    type("z");
    const QRect caret = editor->cursorRect();
    EXPECT_TRUE(editor->viewport()->rect().contains(caret)) << "the caret went out of view";
    EXPECT_FALSE(editor->verticalScrollBar()->isVisible());
}

TEST(EditBoxMade, WithoutARecordOrTooLow)
{
    QWidget parent;
    parent.resize(400, 300);
    struct Row {
        const char* what;
        base::Bytes record;
        QRect asked;
        bool grows;
    };
    cover::core::EditBoxSettings multi;
    multi.multiLine = 1;
    cover::core::FontRecord font64;
    font64.height = -64;
    font64.weight = 400;
    cover::core::EditBoxSettings big;
    big.font = font64.write();
    const Row rows[] = {
        {"no record, too low", {}, QRect(10, 20, 100, 5), true},
        {"no record, high enough", {}, QRect(10, 20, 100, 40), false},
        {"a 64-pixel font in a 60-pixel box", big.write(), QRect(10, 20, 50, 60), true},
        {"multi-line boxes keep their height", multi.write(), QRect(10, 20, 100, 5), false},
    };
    for (const Row& r : rows) {
        cover::CreateParams p;
        p.record = r.record;
        p.parent = &parent;
        p.geometry = r.asked;
        p.tabStop = true;
        auto* c = cover::EditBoxWidget::create(p);
        ASSERT_TRUE(c) << r.what;
        auto* b = static_cast<cover::EditBoxWidget*>(c);
        // The minimum height is one line plus an edge above and below. A growing box keeps its
        // top-left corner and width and only gets taller.
        const int minimum = b->lineHeight() + 2 * cover::EditBoxWidget::kEdgeThickness;
        const QRect want = r.grows ? QRect(r.asked.topLeft(), QSize(r.asked.width(), minimum)) : r.asked;
        EXPECT_EQ(b->geometry(), want) << r.what;
        delete b;
    }

    // A box made without a record: empty, single-line, sunken edge, black
    // on white, the default font.
    cover::CreateParams p;
    p.parent = &parent;
    p.geometry = QRect(0, 0, 120, 30);
    auto* b = static_cast<cover::EditBoxWidget*>(cover::EditBoxWidget::create(p));
    ASSERT_TRUE(b);
    EXPECT_EQ(std::get<std::string>(b->get(cover::core::EditBoxSettings::kContent)), "");
    EXPECT_TRUE(qobject_cast<QLineEdit*>(b->editor()));
    EXPECT_EQ(b->frameShape(), QFrame::WinPanel);
    EXPECT_EQ(b->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(b->font(), platform::defaultGuiFont());
    EXPECT_FALSE(b->keyTraits().claimsEnter);
    const QImage img = grab(b);
    EXPECT_EQ(img.pixelColor(b->contentsRect().topLeft()), QColor(Qt::white));
    EXPECT_EQ(b->editor()->palette().color(QPalette::Text), QColor(Qt::black));
    delete b;

    cover::core::EditBoxSettings version3;
    base::Bytes refused = version3.write();
    // The record's first byte is changed to 3, and create then returns null instead of a widget.
    refused[0] = 3;
    p.record = refused;
    EXPECT_EQ(cover::EditBoxWidget::create(p), nullptr) << "a record of a later version is refused";
}

TEST(ButtonMade, WithoutARecordAndWithACaptionTooWide)
{
    QWidget parent;
    cover::CreateParams p;
    p.parent = &parent;
    p.geometry = QRect(0, 0, 80, 30);
    auto* plain = static_cast<cover::ButtonWidget*>(cover::ButtonWidget::create(p));
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::get<std::string>(plain->get(cover::core::ButtonSettings::kCaption)), gbk("按钮"));
    EXPECT_EQ(plain->text(), QString::fromUtf8("按钮"));
    EXPECT_EQ(plain->font(), platform::defaultGuiFont());
    EXPECT_EQ(plain->captionFlags() & (Qt::AlignHCenter | Qt::AlignVCenter), Qt::AlignHCenter | Qt::AlignVCenter);

    // Too wide for one line: the caption breaks onto a second.
    cover::core::ButtonSettings s;
    s.caption = gbk("加载课本图片");
    const base::Bytes record = s.write();
    p.record = record;
    p.geometry = QRect(0, 0, 56, 60);
    auto* narrow = static_cast<cover::ButtonWidget*>(cover::ButtonWidget::create(p));
    ASSERT_TRUE(narrow);
    const QImage img = grab(narrow);
    // Rows containing a pixel darker than gray 100 count as ink, scanning inside a 4-pixel margin
    // so the button's border does not count.
    std::vector<bool> inkRow(static_cast<std::size_t>(img.height()), false);
    for (int y = 4; y < img.height() - 4; ++y)
        for (int x = 4; x < img.width() - 4; ++x)
            if (qGray(img.pixel(x, y)) < 100)
                inkRow[static_cast<std::size_t>(y)] = true;
    int bands = 0;
    // Each start of an ink run is one band, so two bands mean the caption was drawn on at least
    // two lines.
    for (std::size_t y = 1; y < inkRow.size(); ++y)
        if (inkRow[y] && !inkRow[y - 1])
            ++bands;
    EXPECT_GE(bands, 2) << "the caption did not wrap";
}

// A single-line box draws its line from a picture made after each change and
// blinks its own caret over it (so that an idle box with a very long text
// costs nothing): an edit shows at once, undoing it gives the same pixels
// back, and the blink changes one thin column and nothing else.
TEST_F(EditPanelTest, ASingleLineBoxShowsEachEditAndBlinksOnlyItsCaret)
{
    auto* editor = static_cast<QLineEdit*>(box("编辑框6")->editor());
    focusBox("编辑框6");
    key(Qt::Key_End);
    const QImage before = grab(editor);
    type("x");
    const QImage typed = grab(editor);
    EXPECT_NE(typed, before) << "the typed character shows";
    key(Qt::Key_Backspace);
    EXPECT_EQ(grab(editor), before) << "the same text and caret draw the same";

    // Waits, the event loop running, until the box looks different from
    // `from` (or 3 s have passed): the blink is the only thing that changes.
    const auto nextLook = [&](const QImage& from) {
        QElapsedTimer waited;
        waited.start();
        QImage now = grab(editor);
        while (now == from && waited.elapsed() < 3000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            now = grab(editor);
        }
        return now;
    };
    // The skip comes after the edit checks, so those still run on platforms that do not blink the
    // caret.
    if (QGuiApplication::styleHints()->cursorFlashTime() < 2)
        GTEST_SKIP() << "the platform does not blink carets";
    const QImage blinked = nextLook(before);
    ASSERT_NE(blinked, before) << "the caret blinks";
    // left and right bound the columns where the two grabs differ. They stay at width and -1 only
    // if nothing differs, which the ASSERT above rules out.
    int left = blinked.width(), right = -1;
    for (int y = 0; y < blinked.height(); ++y)
        for (int x = 0; x < blinked.width(); ++x)
            if (blinked.pixel(x, y) != before.pixel(x, y))
                left = std::min(left, x), right = std::max(right, x);
    EXPECT_LE(right - left + 1, 2) << "only the caret's column changes";
    // The next change from the blinked look must restore the original pixels exactly.
    EXPECT_EQ(nextLook(blinked), before) << "and comes back";
}

// 编辑框5 was laid out for lines one typographic line box high (as the
// labels space them): its five preset lines all fit, none cut off below.
TEST_F(EditPanelTest, EveryLineOfTheMultiLineBoxsPresetTextIsVisible)
{
    cover::EditBoxWidget* five = box("编辑框5");
    auto* editor = static_cast<QTextEdit*>(five->editor());
    ASSERT_EQ(text("编辑框5"), contentOf(kBox5));
    QTextDocument* doc = editor->document();
    const QRect view = editor->viewport()->rect();
    // Viewport coordinates are shifted by the contents origin, so the editor must lie within the
    // box's contents.
    ASSERT_TRUE(
        five->contentsRect().contains(editor->viewport()->geometry().translated(five->contentsRect().topLeft())))
        << "the editor lies inside the box";
    const int scrolled = editor->verticalScrollBar()->value();
    EXPECT_EQ(scrolled, 0) << "the box shows its text from the top";
    int lines = 0;
    double previousTop = -1;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Shifting by the scroll value puts block positions in viewport coordinates; with the
        // scroll at 0 the shift is nothing.
        const QRectF rect = doc->documentLayout()->blockBoundingRect(b).translated(0, -scrolled);
        lines += b.layout()->lineCount();
        EXPECT_GE(rect.top(), view.top()) << "line " << lines;
        // The +1 allows for QRect's bottom being top + height - 1, while QRectF's bottom is top +
        // height.
        EXPECT_LE(rect.bottom(), view.bottom() + 1) << "line " << lines << " is cut off";
        // Only single-line blocks are compared, because a wrapped block would put more than one
        // line measure between two block tops.
        if (previousTop >= 0 && b.layout()->lineCount() == 1) {
            EXPECT_NEAR(rect.top() - previousTop, five->lineHeight(), 0.01) << "lines a line box apart";
        }
        previousTop = rect.top();
    }
    EXPECT_EQ(lines, 5);
}
