// The multi-line editor on its own: the stored form of its text (GBK, CR LF),
// positions counted in it, and the line measure kept through edits and undo.
#include "testsupport/support.h"

#include "cover/multilineeditor.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Every line's format, as (fixed height or not, height).
std::vector<std::pair<bool, double>> lineFormats(const QTextDocument* doc)
{
    std::vector<std::pair<bool, double>> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        out.emplace_back(b.blockFormat().lineHeightType() == QTextBlockFormat::FixedHeight,
                         b.blockFormat().lineHeight());
    return out;
}

void press(QWidget* to, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(to, &down);
}

} // namespace

TEST(MultiLineEditor, StoresCrLfAndCountsPositionsInTheStoredText)
{
    cover::MultiLineEditor editor(nullptr);
    const std::string stored = gbk("甲乙\r\n\r\n丙 丁");
    editor.setContent(stored);
    EXPECT_EQ(editor.content(), stored);
    EXPECT_EQ(editor.textCursor().position(), 0) << "the caret starts at the front";
    editor.selectStored(1, 5); // 乙, CR LF, CR LF: up to 丙
    EXPECT_EQ(editor.selectedContent(), gbk("乙\r\n\r\n"));
    editor.replaceSelection(gbk("x\r\ny"));
    EXPECT_EQ(editor.content(), gbk("甲x\r\ny丙 丁"));
    editor.selectStored(-4, 1 << 30);
    EXPECT_EQ(editor.selectedContent(), editor.content()) << "out-of-range positions are clamped";
}

TEST(MultiLineEditor, KeepsTheLineMeasureThroughEditsAndUndo)
{
    cover::MultiLineEditor editor(nullptr);
    editor.setLineMeasure(16, 20);
    editor.setContent(gbk("一\r\n二"));
    QTextDocument* doc = editor.document();
    const std::pair<bool, double> measured{true, 20.0};
    EXPECT_FALSE(doc->isUndoAvailable()) << "a text just set has nothing to undo";
    EXPECT_EQ(lineFormats(doc), std::vector(2, measured));

    // A pasted text's lines, and a line typed after them.
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<h1>三</h1><p style='line-height:300%'>四</p>"));
    QApplication::clipboard()->setMimeData(data);
    editor.moveCursor(QTextCursor::End);
    editor.paste();
    press(&editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    press(&editor, 0, Qt::NoModifier, QStringLiteral("五"));
    EXPECT_EQ(editor.content(), gbk("一\r\n二三\r\n四\r\n五"));
    EXPECT_EQ(lineFormats(doc), std::vector(4, measured));

    // Undone to the start: the text as set, the measure staying.
    for (int steps = 0; doc->isUndoAvailable() && steps < 10; ++steps)
        editor.undo();
    EXPECT_EQ(editor.content(), gbk("一\r\n二"));
    EXPECT_EQ(lineFormats(doc), std::vector(2, measured));
    EXPECT_FALSE(doc->isUndoAvailable());

    // A new measure (another font) spaces every line anew.
    editor.setLineMeasure(30, 36);
    EXPECT_EQ(lineFormats(doc), std::vector(2, std::pair<bool, double>{true, 36.0}));
}
