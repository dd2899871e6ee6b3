// The single-line editor on its own: its paste, from the keyboard and from
// its menu, takes the plain text of whatever the clipboard holds, and
// replaces a selection the box keeps while it has no focus.
#include "testsupport/support.h"

#include "cover/lineeditor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

void setClipboard(const char* format, const QByteArray& bytes)
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(format), bytes);
    QApplication::clipboard()->setMimeData(data);
}

// The menu the editor pops up at a right click, found among the popups.
QMenu* openMenu(cover::LineEditor& editor)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), editor.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&editor, &event);
    settle();
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The menu's paste entry, by its text.
QAction* pasteIn(QMenu* menu)
{
    for (QAction* a : menu->actions())
        if (a->text().startsWith(QLineEdit::tr("&Paste")))
            return a;
    return nullptr;
}

} // namespace

TEST(LineEditor, PastesOnlyPlainText)
{
    QWidget window;
    cover::LineEditor editor(&window);
    editor.resize(200, 24);
    window.show();
    editor.setFocus();
    settle();

    struct Row {
        const char* format;
        QByteArray bytes;
        const char* want;
    };
    const Row rows[] = {
        {"text/html", "<b>粗</b> 体", "粗 体"},
        {"text/markdown", "**粗** 体", "**粗** 体"},
        {"text/plain", "粗 体", "粗 体"},
    };
    for (const Row& r : rows) {
        editor.clear();
        setClipboard(r.format, r.bytes);
        QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
        QApplication::sendEvent(&editor, &paste);
        EXPECT_EQ(editor.text().toStdString(), r.want) << r.format << " by Ctrl+V";

        editor.clear();
        QMenu* menu = openMenu(editor);
        ASSERT_TRUE(menu) << r.format;
        QAction* pasteAction = pasteIn(menu);
        ASSERT_TRUE(pasteAction) << r.format;
        EXPECT_TRUE(pasteAction->isEnabled()) << r.format << ": the menu offers the paste";
        pasteAction->trigger();
        menu->close();
        settle();
        EXPECT_EQ(editor.text().toStdString(), r.want) << r.format << " from the menu";
    }

    // Nothing to paste: the menu says so, a read-only editor takes nothing.
    QApplication::clipboard()->clear();
    QMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    ASSERT_TRUE(pasteIn(menu));
    EXPECT_FALSE(pasteIn(menu)->isEnabled());
    menu->close();
    setClipboard("text/html", "<i>x</i>");
    editor.setText(QStringLiteral("ab"));
    editor.setReadOnly(true);
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(&editor, &paste);
    EXPECT_EQ(editor.text(), QStringLiteral("ab"));
}

// Hide selection on: without the focus the selection is not drawn, yet it
// is what reading and replacing the selected text act on.
TEST(LineEditor, KeepsAHiddenSelectionForReadingAndReplacing)
{
    QWidget window;
    cover::LineEditor editor(&window);
    editor.setText(QStringLiteral("人民教育"));
    editor.setHideSelection(true);
    editor.placeCaret(1, 2);
    EXPECT_FALSE(editor.hasSelectedText()) << "no focus: nothing shows";
    EXPECT_EQ(editor.heldSelectedText(), QStringLiteral("民教"));
    editor.replaceHeldSelection(QStringLiteral("x"));
    EXPECT_EQ(editor.text(), QStringLiteral("人x育"));
    editor.placeCaret(2, 99);
    EXPECT_EQ(editor.heldSelectedText(), QStringLiteral("育")) << "a length past the end is cut";
}
