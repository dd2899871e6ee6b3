// The window builder on the stored layout: the controls, their parents,
// geometry, visibility, stacking, the Tab sequence, the keyboard rules and
// the fatal-error path.
#include "window_test.h"

#include "app/mainwindow.h"
#include "app/startup.h"
#include "cover/core/editbox_settings.h"
#include "platform/fatal.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Holds the message given to the fatal-error handler; the tests below read it through gbkToUtf8,
// so it is GBK-encoded.
struct FatalError {
    std::string message;
};

// Fatal errors throw in these tests instead of ending the process.
struct ThrowOnFatal {
    ThrowOnFatal()
    {
        // The throw unwinds out of platform::fatalError into the test's catch block, so the
        // process keeps running after a fatal error.
        platform::setFatalErrorHandler([](const std::string& m) { throw FatalError{m}; });
    }
    // Puts an empty handler back when the guard leaves scope, so a later test's fatal errors no
    // longer throw FatalError.
    ~ThrowOnFatal() { platform::setFatalErrorHandler({}); }
};

std::string nameOf(const QWidget* w)
{
    return w->objectName().toStdString();
}

void press(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // Both events go straight to the target through sendEvent, without the platform's focus or
    // input queue, and they are handled before press returns.
    QKeyEvent down(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(target, &up);
}

class BuilderTest : public WindowTest {
protected:
    QWidget* w(const char* name) { return widgetNamed(*form, name); }
    // The control holding the focus, by its stored name.
    std::string focused()
    {
        // A negative entry means the focused widget belongs to no entry of the layout, and it
        // reads as "(none)".
        const int e = form->entryOfWidget(QApplication::focusWidget());
        return e < 0 ? std::string("(none)") : nameOf(form->widgetOfEntry(e));
    }
};

} // namespace

TEST_F(BuilderTest, MakesTwentyControlsWithTheirParentsGeometryAndVisibility)
{
    struct Want {
        const char* name;
        const char* parent; // nullptr: the main window's client area
        QRect rect;
        bool visible;
    };
    const Want want[] = {
        {"透明标签9", nullptr, {696, 800, 112, 32}, true},     {"透明标签8", "图片框2", {414, 416, 128, 24}, true},
        {"通用对话框1", "图片框2", {374, 64, 104, 48}, false}, {"图片框2", "图片框1", {2, 352, 550, 456}, true},
        {"编辑框6", nullptr, {576, 376, 232, 32}, true},       {"透明标签7", nullptr, {568, 512, 248, 64}, true},
        {"按钮2", nullptr, {584, 760, 208, 40}, true},         {"透明标签6", nullptr, {632, 8, 128, 40}, true},
        {"编辑框5", nullptr, {576, 272, 232, 80}, true},       {"编辑框4", nullptr, {645, 243, 56, 24}, true},
        {"编辑框3", nullptr, {762, 159, 40, 72}, true},        {"编辑框2", nullptr, {576, 158, 168, 72}, true},
        {"编辑框1", nullptr, {576, 48, 224, 80}, true},        {"图片框1", nullptr, {8, 16, 560, 816}, true},
        {"透明标签5", "图片框1", {181, 267, 240, 80}, true},   {"透明标签4", "图片框1", {262, 216, 56, 24}, true},
        {"透明标签3", "图片框1", {28, 34, 130, 30}, true},     {"透明标签2", "图片框1", {403, 164, 26, 35}, true},
        {"透明标签1", "图片框1", {129, 140, 263, 76}, true},   {"按钮1", nullptr, {576, 576, 224, 40}, true},
    };
    // The window's own record is entry 0, followed by the twenty controls checked below.
    ASSERT_EQ(form->layout().entries.size(), 21u);
    for (const auto& c : want) {
        QWidget* widget = w(c.name);
        ASSERT_TRUE(widget) << c.name;
        EXPECT_EQ(widget->geometry(), c.rect) << c.name;
        // isHidden looks only at the widget's own flag, so a control of a shown box still counts
        // as visible whether or not its ancestors are shown yet; the common dialog is the one
        // hidden control.
        EXPECT_EQ(!widget->isHidden(), c.visible) << c.name;
        // A picture box's children live in its client area host, which is
        // the box itself or lies at its client area.
        QWidget* host = widget->parentWidget();
        if (c.parent) {
            QWidget* box = w(c.parent);
            // The host may be the picture box itself or a widget placed directly inside it.
            EXPECT_TRUE(host == box || host->parentWidget() == box) << c.name << " is not inside " << c.parent;
        } else {
            EXPECT_EQ(host, form->window()->client()) << c.name;
        }
    }
    EXPECT_TRUE(form->window()->isVisible());
    EXPECT_EQ(form->window()->frameGeometry().size(), QSize(819, 868));
    EXPECT_EQ(form->window()->windowTitle(), QStringLiteral("闲谈客 封面工坊"));
}

TEST_F(BuilderTest, EarlierEntriesLieAboveLaterOnesWithinEachParent)
{
    // Each list runs from the top of the stack to the bottom, for one parent: the client area,
    // 图片框1 and 图片框2.
    const std::vector<std::vector<const char*>> stacks = {
        {"透明标签9", "编辑框6", "透明标签7", "按钮2", "透明标签6", "编辑框5", "编辑框4", "编辑框3", "编辑框2",
         "编辑框1", "图片框1", "按钮1"},
        {"图片框2", "透明标签5", "透明标签4", "透明标签3", "透明标签2", "透明标签1"},
        {"透明标签8", "通用对话框1"},
    };
    for (const auto& top_to_bottom : stacks) {
        // The first name of each list finds the parent that the whole list shares.
        QWidget* parent = w(top_to_bottom.front())->parentWidget();
        // children() runs from the bottom of the stack to the top.
        std::vector<std::string> have;
        // Only widgets that belong to an entry and are direct children count; inserting each at
        // the front turns the bottom-to-top order of children() into top to bottom.
        for (QObject* o : parent->children())
            if (auto* c = qobject_cast<QWidget*>(o); c && form->entryOfWidget(c) >= 0 && c->parentWidget() == parent)
                have.insert(have.begin(), nameOf(c));
        std::vector<std::string> want(top_to_bottom.begin(), top_to_bottom.end());
        EXPECT_EQ(have, want);
    }
}

TEST_F(BuilderTest, TabSequenceWrapsBothWays)
{
    std::vector<std::string> seq;
    for (int e : form->tabSequence())
        seq.push_back(nameOf(form->widgetOfEntry(e)));
    EXPECT_EQ(
        seq,
        (std::vector<std::string>{"按钮1", "编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "按钮2", "编辑框6"}));
    EXPECT_EQ(focused(), "按钮1") << "the first control of the Tab sequence has the focus at start";

    // Pressing Tab once per control ends with i equal to seq.size(), and i % seq.size() is then 0,
    // so the last press must bring the focus back to 按钮1.
    for (std::size_t i = 1; i <= seq.size(); ++i) {
        press(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(focused(), seq[i % seq.size()]);
    }
    press(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "编辑框6") << "Shift+Tab from 按钮1 wraps to the end";
}

TEST_F(BuilderTest, TabNeverReachesAHiddenOrDisabledControl)
{
    // With 编辑框1 disabled and 编辑框2 hidden, a Tab from 按钮1 skips both and lands on 编辑框3.
    w("编辑框1")->setEnabled(false);
    w("编辑框2")->hide();
    press(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(focused(), "编辑框3");
}

TEST_F(BuilderTest, EscInAMultiLineBoxClosesTheWindow)
{
    w("编辑框5")->setFocus();
    // settle lets the focus change be processed before the key arrives.
    settle();
    press(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(form->window()->isVisible());
}

// The form wires the user's input itself, and only when asked; the filters
// it installs application-wide leave with it.
TEST(Builder, OnlyAFormBuiltForTheUserTakesKeysAndDrops)
{
    // buildStoredForm builds a form wired for the user, which accepts drops; resetting it destroys
    // that form, so its application-wide filters go with it before the second form is built.
    auto wired = buildStoredForm();
    EXPECT_TRUE(wired->window()->acceptDrops());
    wired.reset();

    // Built without Input::User, the form is only drawn: it takes no drops, and Esc in its
    // multi-line box leaves the window open.
    auto drawn = app::Form::build(storedLayout(), app::systemHandlers({}));
    ASSERT_TRUE(drawn);
    settle();
    EXPECT_FALSE(drawn->window()->acceptDrops());
    // Activating the window lets setFocus put the focus into it, which the ASSERT below checks.
    drawn->window()->activateWindow();
    widgetNamed(*drawn, "编辑框5")->setFocus();
    settle();
    ASSERT_TRUE(QApplication::focusWidget());
    press(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_TRUE(drawn->window()->isVisible());
}

TEST_F(BuilderTest, EnterInASingleLineBoxOrOnAButtonClicksNothing)
{
    int clicks = 0;
    // The same layout with counting handlers in place of the real ones.
    app::HandlerTable h;
    // Only these two handlers are replaced with counters, so any click they receive shows up in
    // clicks.
    h[app::core::handler::Compose] = [&](app::Form&) { ++clicks; };
    h[app::core::handler::LoadIllustration] = [&](app::Form&) { ++clicks; };
    open(h);

    const std::string before =
        std::get<std::string>(form->get(idOf(form->layout(), "编辑框2"), cover::core::EditBoxSettings::kContent));
    for (const char* name : {"编辑框2", "按钮1", "按钮2"}) {
        w(name)->setFocus();
        settle();
        press(QApplication::focusWidget(), Qt::Key_Return);
        // Both the main Return key and the keypad Enter key are sent to each control.
        press(QApplication::focusWidget(), Qt::Key_Enter);
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(std::get<std::string>(form->get(idOf(form->layout(), "编辑框2"), cover::core::EditBoxSettings::kContent)),
              before);

    w("按钮2")->setFocus();
    settle();
    // Space is the one key that clicks a focused button, so clicks goes from 0 to 1.
    press(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(clicks, 1) << "Space on a focused button clicks it";
}

TEST(Builder, ARefusedRecordOrUnknownKindEndsInTheFatalError)
{
    ThrowOnFatal guard;
    struct Case {
        const char* what;
        void (*damage)(app::core::StoredLayout&);
    };
    // Each case damages one record of the stored layout: the first byte of a record's
    // little-endian version field, the length of an edit box record, or the kind code of an entry.
    const Case cases[] = {
        {"label record of version 2", [](app::core::StoredLayout& l) { l.entries[1].settings[0] = 2; }},
        {"edit box record cut short", [](app::core::StoredLayout& l) { l.entries[5].settings.resize(10); }},
        {"unknown kind code", [](app::core::StoredLayout& l) { l.entries[6].kind = 0x00099999; }},
        {"window record of version 7", [](app::core::StoredLayout& l) { l.entries[0].settings[0] = 7; }},
    };
    for (const auto& c : cases) {
        app::core::StoredLayout l = storedLayout();
        c.damage(l);
        // The number of top-level widgets before the build is compared with the number after
        // settle, so any window left from the failed build would show.
        const auto before = QApplication::topLevelWidgets().size();
        EXPECT_FALSE(app::Form::build(l, app::systemHandlers({}))) << c.what;
        settle();
        EXPECT_EQ(QApplication::topLevelWidgets().size(), before) << c.what << ": a partly built window is left";
    }
    // What start-up does with such a failure.
    try {
        // The message is passed in GBK; fatalErrorText adds the heading and the CR LF pairs around
        // it.
        platform::fatalError(platform::utf8ToGbk("载入启动窗口失败"));
        FAIL() << "fatalError returned";
    } catch (const FatalError& e) {
        EXPECT_EQ(platform::gbkToUtf8(platform::fatalErrorText(e.message)),
                  "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n");
    }
}

TEST(Builder, CreatedRunsBeforeTheWindowIsShownAndAfterEveryControlExists)
{
    bool shownAtCreated = true;
    int controlsAtCreated = 0;
    app::HandlerTable h;
    h[app::core::handler::Created] = [&](app::Form& f) {
        shownAtCreated = f.window()->isVisible();
        // The loop starts at 1 so the window entry is not counted, and each control that exists
        // adds one.
        for (std::size_t i = 1; i < f.layout().entries.size(); ++i)
            controlsAtCreated += f.controlOfEntry(static_cast<int>(i)) != nullptr;
    };
    auto form = app::Form::build(storedLayout(), h);
    ASSERT_TRUE(form);
    EXPECT_FALSE(shownAtCreated);
    // All twenty controls already exist when Created runs, while the window is still hidden.
    EXPECT_EQ(controlsAtCreated, 20);
    EXPECT_TRUE(form->window()->isVisible());
}

TEST(Builder, RaisingAnEventForAnUnknownEntryIsFatal)
{
    ThrowOnFatal guard;
    auto form = app::Form::build(storedLayout(), {});
    ASSERT_TRUE(form);
    try {
        // 0x12345678 is an id that no entry of the stored layout has.
        form->raiseEvent(0x12345678, 0);
        FAIL() << "no fatal error";
    } catch (const FatalError& e) {
        EXPECT_EQ(platform::gbkToUtf8(e.message), "未找到引发事件的窗口组件");
    }
}

namespace {

// Counts every main window that is shown, whoever built it.
class ShownWindows : public QObject {
public:
    // The filter is installed on the application, so it sees every object's Show event, whichever
    // code built the window.
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<app::MainWindow*>(o))
            ++count;
        // Returning false lets every event go on to its receiver.
        return false;
    }
};

// The main window being built: not yet shown, not closed.
app::MainWindow* windowInTheBuilding()
{
    // Only a main window that is still hidden and not closed counts, so a window that was closed
    // or deleted during Created is never returned.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<app::MainWindow*>(w); main && !main->isVisible() && !main->closed())
            return main;
    return nullptr;
}

} // namespace

// A created handler may close the window (the user's start-up hook, or a
// skin that gives up): the start ends there, the window never shows, and the
// program ends as after a normal close.
TEST(Builder, ACreatedHandlerThatClosesTheWindowEndsTheStart)
{
    struct Row {
        const char* what;
        std::function<void(app::MainWindow*)> end;
    };
    const Row rows[] = {
        {"closed", [](app::MainWindow* w) { w->close(); }},
        {"destroyed", [](app::MainWindow* w) { delete w; }},
    };
    for (const Row& r : rows) {
        ShownWindows shown;
        app::HandlerTable h;
        h[app::core::handler::Created] = [&](app::Form& f) { r.end(f.window()); };
        // With Input::User the form is built as for the user, and a build that stops this way
        // still returns a form.
        auto form = app::Form::build(storedLayout(), h, app::Form::Input::User);
        ASSERT_TRUE(form) << r.what << ": stopping is not a failure";
        // After the handler ends the start, the form no longer has a window or any controls.
        EXPECT_EQ(form->window(), nullptr) << r.what;
        EXPECT_EQ(form->controlOfEntry(1), nullptr) << r.what;
        settle();
        EXPECT_EQ(shown.count, 0) << r.what;
        EXPECT_EQ(windowInTheBuilding(), nullptr) << r.what;
    }

    // The program's own run: it returns at once with the normal exit code,
    // without showing anything or entering the event loop (which the timer
    // would end with 99 instead).
    ShownWindows shown;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    // The timer only fires if app::run enters the event loop and stays there for five seconds.
    guard.start(5000);
    int created = 0;
    const int code = app::run([&] {
        ++created;
        // The Created hook receives no form here, so it finds the hidden main window through
        // windowInTheBuilding and closes it.
        windowInTheBuilding()->close();
    });
    EXPECT_EQ(created, 1);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(guard.isActive()) << "the event loop ran";
    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(windowInTheBuilding(), nullptr);
}
