// The six edit boxes of the window under the user's hands: what undo does
// right after start, what a paste or a drop brings in, and how the lines of a
// multi-line box are spaced whatever brought them.
#include "window_test.h"

#include "cover/core/editbox_settings.h"
#include "cover/editboxwidget.h"
#include "platform/gbk.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace testsupport;

namespace {

const char* const kBoxes[] = {"编辑框1", "编辑框2", "编辑框3", "编辑框4", "编辑框5", "编辑框6"};

void sendKey(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
    QKeyEvent up(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(to, &up);
}

// Data as another program offers it: (format, bytes) in the source's order.
using Offer = std::vector<std::pair<const char*, QByteArray>>;

QMimeData* mimeOf(const Offer& offer)
{
    auto* data = new QMimeData;
    for (const auto& [format, bytes] : offer)
        data->setData(QString::fromLatin1(format), bytes);
    return data;
}

// Drags the data over the widget's middle and drops it there.
bool drop(QWidget* target, const QMimeData* data)
{
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(enter.isAccepted());
    QApplication::sendEvent(target, &move);
    if (!enter.isAccepted() || !move.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    settle();
    return dropped.isAccepted();
}

// Where a drop lands in the box's editor.
QWidget* dropTarget(QWidget* editor)
{
    if (auto* text = qobject_cast<QTextEdit*>(editor))
        return text->viewport();
    return editor;
}

class EditBoxes : public WindowTest {
protected:
    cover::EditBoxWidget* box(const char* name)
    {
        return dynamic_cast<cover::EditBoxWidget*>(widgetNamed(*form, name));
    }
    std::string text(const char* name)
    {
        return std::get<std::string>(form->get(idOf(form->layout(), name), cover::core::EditBoxSettings::kContent));
    }
    QWidget* focusEditor(const char* name)
    {
        QWidget* editor = box(name)->editor();
        editor->setFocus(Qt::OtherFocusReason);
        settle();
        return editor;
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& t = {})
    {
        sendKey(QApplication::focusWidget(), k, mods, t);
        settle();
    }
    // Whether every line of a multi-line box is one line measure high: its
    // format says so, and each line lies that far below the one before (the
    // last line of a block ends where its face's ink does, so lines are
    // measured top to top).
    static ::testing::AssertionResult linesMeasured(cover::EditBoxWidget* b)
    {
        auto* editor = static_cast<QTextEdit*>(b->editor());
        QTextDocument* doc = editor->document();
        double previousTop = -1;
        int previousLines = 0;
        int n = 0;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next(), ++n) {
            const QTextBlockFormat f = block.blockFormat();
            if (f.lineHeightType() != QTextBlockFormat::FixedHeight || f.lineHeight() != b->lineHeight())
                return ::testing::AssertionFailure() << "line " << n << " has the format of height " << f.lineHeight()
                                                     << " (type " << f.lineHeightType() << ")";
            const double top = doc->documentLayout()->blockBoundingRect(block).top();
            if (previousTop >= 0 && std::abs(top - previousTop - previousLines * b->lineHeight()) > 0.01)
                return ::testing::AssertionFailure()
                    << "line " << n << " lies " << top - previousTop << " below one of " << previousLines
                    << " lines, not " << previousLines * b->lineHeight();
            previousTop = top;
            previousLines = block.layout()->lineCount();
        }
        return ::testing::AssertionSuccess() << n << " lines";
    }
};

} // namespace

// Right after start a box has nothing to undo: neither its preset text nor
// the spacing of its lines.
TEST_F(EditBoxes, UndoAtStartDoesNothingInAnyBox)
{
    for (const char* name : kBoxes) {
        const std::string before = text(name);
        QWidget* editor = focusEditor(name);
        auto* multi = qobject_cast<QTextEdit*>(editor);
        const bool undoable =
            multi ? multi->document()->isUndoAvailable() : static_cast<QLineEdit*>(editor)->isUndoAvailable();
        EXPECT_FALSE(undoable) << name;
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(text(name), before) << name;
        if (multi) {
            EXPECT_TRUE(linesMeasured(box(name))) << name;
        }
    }
}

// Whatever the source offers, a box takes its plain text: by Ctrl+V and by
// a drop, in every box.
TEST_F(EditBoxes, PastedAndDroppedDataComeInAsPlainText)
{
    struct Row {
        const char* what;
        Offer offer;
        const char* want;
    };
    const Row rows[] = {
        {"plain text", {{"text/plain", "甲 乙"}}, "甲 乙"},
        {"HTML", {{"text/html", "<b>甲</b> <i>乙</i>"}}, "甲 乙"},
        {"HTML with its plain text", {{"text/html", "<b>丙</b>"}, {"text/plain", "甲 乙"}}, "甲 乙"},
        {"markdown", {{"text/markdown", "**甲** 乙"}}, "**甲** 乙"},
        {"markdown first, then its plain text", {{"text/markdown", "**甲** 乙"}, {"text/plain", "甲 乙"}}, "甲 乙"},
    };
    for (const char* name : kBoxes) {
        for (const Row& r : rows) {
            focusEditor(name);
            key(Qt::Key_A, Qt::ControlModifier);
            QApplication::clipboard()->setMimeData(mimeOf(r.offer));
            key(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(platform::gbkToUtf8(text(name)), r.want) << name << ", pasted " << r.what;

            key(Qt::Key_A, Qt::ControlModifier);
            key(Qt::Key_Delete);
            const std::unique_ptr<QMimeData> data(mimeOf(r.offer));
            EXPECT_TRUE(drop(dropTarget(box(name)->editor()), data.get())) << name << ", dropped " << r.what;
            EXPECT_EQ(platform::gbkToUtf8(text(name)), r.want) << name << ", dropped " << r.what;
        }
    }
}

// Three lines pasted or dropped over a multi-line box's text, and a fourth
// typed after them: every line one line measure high, none at the face's
// own line height.
TEST_F(EditBoxes, EveryLineOfAMultiLineBoxTakesTheLineMeasure)
{
    struct Row {
        const char* what;
        Offer offer;
        bool dropped;
        const char* want;
    };
    const Row rows[] = {
        {"pasted text", {{"text/plain", "一\n二\r\n三"}}, false, "一\r\n二\r\n三\r\n四"},
        {"pasted HTML", {{"text/html", "<p>一</p><p>二</p><h1>三</h1>"}}, false, "一\r\n二\r\n三\r\n四"},
        {"pasted markdown", {{"text/markdown", "# 一\n\n二"}}, false, "# 一\r\n\r\n二\r\n四"},
        {"dropped text", {{"text/plain", "一\n二\n三"}}, true, "一\r\n二\r\n三\r\n四"},
    };
    for (const char* name : {"编辑框1", "编辑框5"}) {
        for (const Row& r : rows) {
            QWidget* editor = focusEditor(name);
            key(Qt::Key_A, Qt::ControlModifier);
            key(Qt::Key_Delete);
            if (r.dropped) {
                const std::unique_ptr<QMimeData> data(mimeOf(r.offer));
                ASSERT_TRUE(drop(dropTarget(editor), data.get())) << name << ", " << r.what;
            } else {
                QApplication::clipboard()->setMimeData(mimeOf(r.offer));
                key(Qt::Key_V, Qt::ControlModifier);
            }
            key(Qt::Key_End, Qt::ControlModifier);
            key(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            key(0, Qt::NoModifier, QStringLiteral("四"));
            EXPECT_EQ(platform::gbkToUtf8(text(name)), r.want) << name << ", " << r.what;
            EXPECT_TRUE(linesMeasured(box(name))) << name << ", " << r.what;
        }
    }
}
