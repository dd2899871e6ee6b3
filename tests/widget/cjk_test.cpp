// Chinese text whatever the locale: every place the program draws text uses
// a Simplified Chinese face (without pinned families, the toolkit's fallback
// under a C or Japanese locale takes Japanese glyph shapes for the same
// characters), and an input method can type into every edit box with its
// candidate window at the caret. ctest also runs these under LANG=C.UTF-8
// and LANG=ja_JP.UTF-8.
#include "testsupport/support.h"
#include "window_test.h"

#include "app/identity.h"
#include "cover/editboxwidget.h"
#include "cover/fontmaker.h"
#include "cover/translabelwidget.h"
#include "platform/desktop.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QFileDialog>
#include <QGlyphRun>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QRawFont>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Characters whose Simplified Chinese and Japanese glyphs differ.
const QString kProbe = QStringLiteral("直骨关");

// The faces that supply the glyphs of kProbe in this font.
QStringList hanFaces(const QFont& font)
{
    QTextLayout layout(kProbe, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList faces;
    for (const QGlyphRun& run : layout.glyphRuns())
        faces << run.rawFont().familyName();
    return faces;
}

::testing::AssertionResult simplifiedChinese(const QFont& font, const QString& where)
{
    const QStringList faces = hanFaces(font);
    if (faces.isEmpty())
        return ::testing::AssertionFailure() << where.toStdString() << ": no glyphs";
    for (const QString& f : faces)
        if (f != platform::sansFamily() && f != platform::serifFamily())
            return ::testing::AssertionFailure()
                << where.toStdString() << ": drawn in " << f.toStdString() << " (font asked for "
                << font.families().join(u',').toStdString() << ")";
    return ::testing::AssertionSuccess();
}

QImage drawn(const QFont& font)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, kProbe);
    return image;
}

QFont face(const QString& family)
{
    QFont f(family);
    f.setPixelSize(32);
    return f;
}

} // namespace

// The check below looks at which face supplies the glyphs; this shows that
// the face decides the shapes: the pinned face draws what the Simplified
// Chinese face draws and not what the Japanese one does.
TEST(ChineseShapes, ThePinnedFaceDrawsSimplifiedNotJapaneseShapes)
{
    QFont pinned = platform::defaultGuiFont();
    pinned.setPixelSize(32);
    const QImage sc = drawn(face(QStringLiteral("Noto Sans CJK SC")));
    const QImage jp = drawn(face(QStringLiteral("Noto Sans CJK JP")));
    ASSERT_NE(sc, jp) << "the two faces draw the probe alike: the probe tells nothing";
    EXPECT_EQ(drawn(pinned), sc);
    EXPECT_TRUE(simplifiedChinese(pinned, QStringLiteral("stock GUI font")));
}

TEST(ChineseShapes, EveryControlOfTheWindowDrawsInASimplifiedChineseFace)
{
    ApplicationSetUp setUp;
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    QWidget* window = form->window();
    // The window's font also draws the caption bar that the skin paints.
    EXPECT_TRUE(simplifiedChinese(window->font(), QStringLiteral("main window")));
    int labels = 0, editors = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        EXPECT_TRUE(simplifiedChinese(w->font(), name));
        // A label draws with the font its setting makes, not its widget's.
        if (auto* label = dynamic_cast<cover::TransLabelWidget*>(w)) {
            ++labels;
            EXPECT_TRUE(simplifiedChinese(cover::makeControlFont(label->settings().font), name));
        }
        if (auto* box = dynamic_cast<cover::EditBoxWidget*>(w)) {
            ++editors;
            EXPECT_TRUE(simplifiedChinese(box->editor()->font(), name + QStringLiteral(" editor")));
        }
    }
    EXPECT_EQ(labels, 9);
    EXPECT_EQ(editors, 6);
}

TEST(ChineseShapes, MessageBoxesAndFileDialogsToo)
{
    ApplicationSetUp setUp;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), QStringLiteral("运行时出错!"), QMessageBox::Ok);
    EXPECT_TRUE(simplifiedChinese(box.font(), QStringLiteral("message box")));
    for (QWidget* w : box.findChildren<QWidget*>())
        EXPECT_TRUE(simplifiedChinese(w->font(), QStringLiteral("message box part ") + w->metaObject()->className()));

    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("*.jpg"));
    const auto parts = dialog.findChildren<QWidget*>();
    EXPECT_GT(parts.size(), 5);
    for (QWidget* w : parts)
        EXPECT_TRUE(simplifiedChinese(w->font(), QStringLiteral("file dialog part ") + w->metaObject()->className()));
}

namespace {

class ChineseInput : public WindowTest {
protected:
    std::vector<cover::EditBoxWidget*> boxes()
    {
        std::vector<cover::EditBoxWidget*> all;
        for (QWidget* w : form->window()->findChildren<QWidget*>())
            if (auto* box = dynamic_cast<cover::EditBoxWidget*>(w))
                all.push_back(box);
        return all;
    }
};

void caretToEnd(QWidget* editor)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->end(false);
    else if (auto* text = qobject_cast<QTextEdit*>(editor))
        text->moveCursor(QTextCursor::End);
}

} // namespace

TEST_F(ChineseInput, EveryEditBoxTakesComposedTextWithTheCandidateWindowAtTheCaret)
{
    const auto all = boxes();
    ASSERT_EQ(all.size(), 6u);
    for (cover::EditBoxWidget* box : all) {
        SCOPED_TRACE(box->objectName().toStdString());
        QWidget* editor = box->editor();
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->testAttribute(Qt::WA_InputMethodEnabled));
        editor->setFocus();
        settle();
        ASSERT_EQ(QGuiApplication::focusObject(), editor);
        EXPECT_TRUE(editor->inputMethodQuery(Qt::ImEnabled).toBool());
        caretToEnd(editor);
        const std::string before = box->content();

        // Pinyin still being composed is not yet part of the content.
        QInputMethodEvent preedit(QStringLiteral("zhongwen"), {});
        QApplication::sendEvent(editor, &preedit);
        EXPECT_EQ(box->content(), before);

        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(editor, &commit);
        settle();
        EXPECT_EQ(box->content(), before + platform::utf8ToGbk("中文"));

        // The place an input method is told for its candidate window
        // (window coordinates) is where the editor draws its caret.
        const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_TRUE(editor->rect().intersects(caret)) << "caret outside the editor";
        const QRect inWindow(editor->mapTo(editor->window(), caret.topLeft()), caret.size());
        EXPECT_EQ(QGuiApplication::inputMethod()->cursorRectangle().toRect(), inWindow);
    }
}
