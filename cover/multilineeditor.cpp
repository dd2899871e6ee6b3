#include "multilineeditor.h"

#include "cover/plaintext.h"
#include "platform/gbk.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>

#include <algorithm>
#include <limits>

namespace cover {

namespace {

// Going in, CR LF is the line break; coming out, every paragraph or line
// separator (Enter, Shift+Enter) is CR LF again. Nothing else is touched, so
// a non-breaking space stays one and wrapping adds nothing.
QString toEditorText(const std::string& gbk)
{
    QString t = platform::fromGbk(gbk);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

std::string fromEditorText(const QString& t)
{
    QString out;
    out.reserve(t.size() + t.size() / 16);
    for (const QChar c : t) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return platform::toGbk(out);
}

// A position counted in the stored text (CR LF as two characters) as a
// position in the editor (one separator per line break).
int toEditorPosition(const QString& stored, int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(stored.size()));
    int breaks = 0;
    for (int i = 0; i + 1 < pos; ++i)
        if (stored[i] == u'\r' && stored[i + 1] == u'\n')
            ++breaks, ++i;
    return pos - breaks;
}

} // namespace

MultiLineEditor::MultiLineEditor(QWidget* parent)
    : QTextEdit(parent)
{
    setTabChangesFocus(true);
    setAcceptRichText(false);
}

void MultiLineEditor::setContent(const std::string& gbk)
{
    setPlainText(toEditorText(gbk));
    spaceLines();
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

std::string MultiLineEditor::content() const
{
    return fromEditorText(document()->toRawText());
}

std::string MultiLineEditor::selectedContent() const
{
    return fromEditorText(textCursor().selectedText());
}

void MultiLineEditor::replaceSelection(const std::string& gbk)
{
    QTextCursor c = textCursor();
    c.insertText(toEditorText(gbk));
    setTextCursor(c);
}

void MultiLineEditor::selectStored(int start, int length)
{
    start = std::max(0, start);
    length = std::max(0, length);
    const QString stored = platform::fromGbk(content());
    const int from = toEditorPosition(stored, start);
    const int to = toEditorPosition(stored, start + std::min(length, std::numeric_limits<int>::max() - start));
    QTextCursor c(document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

void MultiLineEditor::setLineMeasure(int ascent, int height)
{
    ascent_ = ascent;
    height_ = height;
    spaceLines();
}

QTextBlockFormat MultiLineEditor::lineFormat() const
{
    QTextBlockFormat format;
    format.setLineHeight(height_, QTextBlockFormat::FixedHeight);
    return format;
}

void MultiLineEditor::spaceLines()
{
    // The editor puts the baseline four fifths down a line of fixed height;
    // the top margin makes up the rest, so the baseline lies `ascent_` down.
    if (height_ <= 0)
        return;
    QTextDocument* doc = document();
    // Asked before anything changes: the formats set below are undoable
    // steps themselves, and a text just set must have nothing to undo (or
    // the first Ctrl+Z would take the spacing away).
    const bool hadUndo = doc->isUndoAvailable();
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setTopMargin(doc->documentMargin() + std::max(0.0, ascent_ - height_ * 0.8));
    doc->rootFrame()->setFrameFormat(frame);
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(lineFormat());
    if (!hadUndo)
        doc->clearUndoRedoStacks(QTextDocument::UndoStack);
}

void MultiLineEditor::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) {
        e->ignore();
        return;
    }
    QTextEdit::keyPressEvent(e);
}

bool MultiLineEditor::canInsertFromMimeData(const QMimeData* source) const
{
    return offersText(source);
}

void MultiLineEditor::insertFromMimeData(const QMimeData* source)
{
    const QString text = plainTextOf(source);
    if (text.isEmpty())
        return;
    // Lines typed into a line take its format, but a pasted text brings its
    // own blocks: they are given the line measure in the same undo step.
    QTextCursor c = textCursor();
    c.beginEditBlock();
    const int from = c.selectionStart();
    c.insertText(text);
    if (height_ > 0) {
        QTextCursor inserted(document());
        inserted.setPosition(from);
        inserted.setPosition(c.position(), QTextCursor::KeepAnchor);
        inserted.mergeBlockFormat(lineFormat());
    }
    c.endEditBlock();
    setTextCursor(c);
    ensureCursorVisible();
}

} // namespace cover
