// The multi-line editor of an `EditBox`.
//
// It keeps one paragraph per line and hands its text out as the box stores
// it: GBK, every line break as CR LF. Tab, with any modifier, is never text
// here; the main window's rules have already moved the focus for a plain
// Tab. Plain text only: what is pasted or dropped comes in as the source's
// plain text, without formatting, whatever the source offers. Every line,
// set, typed, pasted or dropped, lies one line measure below the one before.
// (The toolkit's plain-text editor can't space its lines by a measure of
// our choosing, which the box needs; this editor can.)
#pragma once

#include <QTextEdit>

#include <string>

class QTextBlockFormat;

namespace cover {

class MultiLineEditor final : public QTextEdit {
public:
    explicit MultiLineEditor(QWidget* parent);

    // A new text, caret before its first character, nothing to undo.
    void setContent(const std::string& gbk);
    std::string content() const;
    std::string selectedContent() const;
    void replaceSelection(const std::string& gbk);
    // Selects `length` characters from `start`, both counted in the stored
    // text (CR LF as two characters).
    void selectStored(int start, int length);

    // Lines `height` pixels apart, each with its baseline `ascent` pixels
    // below its top. Nothing happens for a height of 0 or less.
    void setLineMeasure(int ascent, int height);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void spaceLines();
    QTextBlockFormat lineFormat() const;

    int ascent_ = 0;
    int height_ = 0;
};

} // namespace cover
