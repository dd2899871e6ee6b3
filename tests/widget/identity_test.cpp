// The program's identity in the toolkit (window icon, version, desktop file
// name) and Ctrl+Shift+C, which copies the cover as a picture.
#include "dialog_driver.h"
#include "testsupport/support.h"
#include "window_test.h"

#include "app/canvas.h"
#include "app/identity.h"
#include "assets/assets.h"
#include "cover/actions.h"
#include "cover/editboxwidget.h"
#include "cover/picture/picture.h"
#include "platform/gbk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

// What our own decoder makes of the built-in icon file, for one size
// (0: the entry a picture box would show).
QImage decodedIcon(int size)
{
    // The decoder is asked for one entry through iconSize, and only the first frame of its result
    // becomes the image; a failed decode gives a null QImage, so the callers' size assertions fail
    // instead of reading a missing frame.
    cover::picture::Options options;
    options.iconSize = size;
    const auto r = cover::picture::decode(assets::applicationIcon(), options);
    if (!r.picture)
        return {};
    const cover::picture::Frame& f = r.picture->frames[0];
    QImage image(f.width, f.height, QImage::Format_ARGB32);
    // Rows are copied one by one because a QImage row may be padded, while the offset y * width
    // treats the frame's pixels as packed, one element per pixel; each row is width * 4 bytes, the
    // four bytes a pixel of ARGB32.
    for (int y = 0; y < f.height; ++y)
        std::memcpy(image.scanLine(y), f.pixels.data() + static_cast<std::size_t>(y) * f.width,
                    static_cast<std::size_t>(f.width) * 4);
    return image;
}

} // namespace

// The toolkit icon must offer both a 32x32 and a 16x16 entry, and each must equal, pixel for
// pixel, what the program's own decoder gives for that size.
TEST(Identity, WindowIconHoldsTheDecodersLargeAndSmallImages)
{
    const QIcon icon = app::applicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));

    const QImage large = decodedIcon(0), small = decodedIcon(16);
    ASSERT_EQ(large.size(), QSize(32, 32));
    ASSERT_EQ(small.size(), QSize(16, 16));
    // QImage equality also compares formats, so the pixmap's image is converted to ARGB32, the
    // format decodedIcon builds.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), large);
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32), small);
    // The small icon is its own drawing, not the large one scaled down.
    EXPECT_NE(large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), small);
}

TEST(Identity, TheMainWindowTakesTheApplicationIconVersionAndDesktopName)
{
    // The version and desktop file name are read back from the toolkit's application object once
    // setUp exists; the icon check then looks at the real main window built from the stored form.
    ApplicationSetUp setUp;
    EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.covermaker.CoverMaker"));
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    const QIcon icon = form->window()->windowIcon();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    // Only the 32x32 entry is compared by pixels here; the 16x16 entry is only required to exist.
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), decodedIcon(0));
}

namespace {

// Each test starts from WindowTest's window; SetUp also finds 图片框1, whose grab is what a copy must
// equal, and TearDown empties the clipboard after the base teardown so no image carries over into
// another test.
class CopyCover : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        canvas = widgetNamed(*form, "图片框1");
        ASSERT_TRUE(canvas);
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        QApplication::clipboard()->clear();
    }
    // dynamic_cast turns a name that is missing or names another kind of widget into a null
    // result, which the callers' ASSERT_TRUE catches.
    QWidget* editorOf(const char* box)
    {
        auto* edit = dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, box));
        return edit ? edit->editor() : nullptr;
    }
    std::string contentOf(const char* box)
    {
        auto* edit = dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, box));
        return edit ? edit->content() : std::string();
    }
    // Presses a key on the focused widget, as the platform would deliver it.
    void press(int key, Qt::KeyboardModifiers mods)
    {
        // The key goes to whatever holds focus, so callers set and check the focus first; with no
        // focus widget the assertion stops the test.
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QApplication::sendEvent(target, &up);
        settle();
    }
    // A clipboard without image data gives a null image, which the compose test asserts against;
    // an image is brought to RGB32 so it compares with canvas images converted the same way.
    QImage clipboardImage()
    {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        if (!data || !data->hasImage())
            return {};
        return QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
    }

    QWidget* canvas = nullptr;
};

} // namespace

TEST_F(CopyCover, CtrlShiftCAnywhereCopiesTheCanvasAtItsOwnSize)
{
    // The boxes' texts are taken before any press, so the end of the test can show the shortcut
    // never typed into them.
    const std::string boxes[] = {contentOf("编辑框2"), contentOf("编辑框5")};
    struct Place {
        const char* what;
        QWidget* focus;
    };
    const Place places[] = {
        {"the start focus, 按钮1", widgetNamed(*form, "按钮1")},
        {"a single-line box", editorOf("编辑框2")},
        {"a multi-line box", editorOf("编辑框5")},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        ASSERT_TRUE(p.focus);
        // Emptied before each press, so the image checked can only come from this press and not
        // from an earlier place.
        QApplication::clipboard()->clear();
        p.focus->setFocus();
        settle();
        // Without this check a focus change the toolkit refused would quietly test the previous
        // place again.
        ASSERT_EQ(QApplication::focusWidget(), p.focus);
        press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QImage copied = clipboardImage();
        // The size is asserted before the pixels, so a scaled copy reports its size rather than a
        // bare pixel mismatch.
        ASSERT_EQ(copied.size(), QSize(560, 816));
        EXPECT_EQ(copied, grab(canvas));
    }
    EXPECT_EQ(contentOf("编辑框2"), boxes[0]) << "the key reached the box";
    EXPECT_EQ(contentOf("编辑框5"), boxes[1]) << "the key reached the box";
}

TEST_F(CopyCover, TheCopyIsTheComposedCoverNotTheTyping)
{
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QImage before = clipboardImage();
    ASSERT_FALSE(before.isNull());

    // Typing alone leaves the cover as it was (asked, the user copies the
    // cover as it shows); compose puts the text on it.
    const auto volumeBox = idOf(form->layout(), "编辑框3");
    // The content is set in GBK through the settings, which changes the box but not the cover; the
    // next copy then asks a question, answered by the handler registered below before the press
    // that raises it.
    form->set(volumeBox, cover::core::EditBoxSettings::kContent, gbk("9"));
    settle();
    whenShown<QMessageBox>([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == QStringLiteral("复制现在的封面"))
                b->click();
    });
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    // Answered with that button, the copy is the cover from before the typing.
    EXPECT_EQ(clipboardImage(), before);
    // The window is active again once the question has gone (the offscreen
    // platform has no window manager to see to it).
    form->window()->activateWindow();
    // press asserts that some widget has focus, so the test waits until the window has one again.
    ASSERT_TRUE(waitFor([] { return QApplication::focusWidget() != nullptr; }));

    cover::compose(*form);
    settle();
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QImage after = clipboardImage();
    EXPECT_NE(after, before);
    EXPECT_EQ(after, grab(canvas));
    // The copy also equals the canvas image the program composes itself, converted to the RGB32
    // format clipboardImage uses.
    EXPECT_EQ(after, app::canvasImage(*form).convertToFormat(QImage::Format_RGB32));
}

TEST_F(CopyCover, PlainCtrlCStaysWithTheEditBox)
{
    for (const char* name : {"编辑框2", "编辑框5"}) {
        SCOPED_TRACE(name);
        QWidget* editor = editorOf(name);
        ASSERT_TRUE(editor);
        editor->setFocus();
        settle();
        // Ctrl+C copies only the selection, so the whole text is selected in whichever editor kind
        // the box uses.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->selectAll();
        else if (auto* text = qobject_cast<QTextEdit*>(editor))
            text->selectAll();
        QApplication::clipboard()->clear();
        press(Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QApplication::clipboard()->mimeData();
        ASSERT_TRUE(data);
        // A plain Ctrl+C must put no picture on the clipboard, only the box's text.
        EXPECT_FALSE(data->hasImage());
        // The box's text with its line breaks as the editor gives them.
        QString want = platform::fromGbk(contentOf(name));
        // The stored content keeps \r\n breaks while the editors break lines with \n, so the
        // expected text is brought to that form.
        want.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QString have = QApplication::clipboard()->text();
        // A multi-line editor may hand over its breaks as QChar::ParagraphSeparator; they become
        // \n before comparing.
        have.replace(QChar::ParagraphSeparator, u'\n');
        EXPECT_EQ(have, want);
    }
}

// The renderer without the skin against this (unskinned) process's window;
// the skinned comparison runs in its own process (tests/render).
TEST(Renderer, UnskinnedOutputEqualsTheUnskinnedCanvas)
{
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    // Composed first, so the canvas shows the full cover the separate program renders.
    cover::compose(*form);
    settle();
    const QImage canvas = grab(widgetNamed(*form, "图片框1"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("cover.png"));
    QProcess p;
    // The render program writes a PNG into a temporary folder; --no-skin matches this process,
    // which runs without the skin.
    p.start(QStringLiteral(COVER_RENDER_PROGRAM), {QStringLiteral("--no-skin"), QStringLiteral("-o"), out});
    // A false result means the program did not finish within 60 seconds or never started.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QImage rendered(out);
    ASSERT_EQ(rendered.size(), QSize(560, 816));
    // Compared in RGB32, since the PNG may load in another format.
    EXPECT_EQ(rendered.convertToFormat(QImage::Format_RGB32), canvas);
}
