// The single-line editor of an `EditBox`.
//
// Enter does nothing here. With hide selection on, a box without the focus
// shows no selection but keeps it: it comes back when the focus does, also
// when the focus arrives by Tab (where the toolkit's editor would otherwise
// select everything). What is pasted or dropped comes in as its plain text,
// whatever else the source offers.
//
// The toolkit's editor measures and draws its whole line at every paint,
// also for each blink of the caret: with a text of hundreds of thousands of
// characters (there is no length limit) that keeps a core busy. So the
// editor's own drawing is kept as a picture, made again only when something
// that can change it happens (an edit, a caret move, a selection, a resize,
// the focus, the look), and the caret is blinked over that picture here;
// the toolkit's editor itself is given a caret zero pixels wide.
#pragma once

#include <QBasicTimer>
#include <QImage>
#include <QLineEdit>

namespace cover {

class LineEditor final : public QLineEdit {
public:
    explicit LineEditor(QWidget* parent);

    // The picture of the line is out of date: the next paint makes it anew,
    // with the caret shown (it shows at once after every change).
    void invalidate();

    void setHideSelection(bool hide) { hideSelection_ = hide; }

    // Caret at `start` with `length` characters selected after it.
    void placeCaret(int start, int length);

    // The selection, also while it is hidden (the box lacks the focus).
    QString heldSelectedText() const;
    void replaceHeldSelection(const QString& with);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    struct Held {
        int cursor = 0;
        int start = 0;
        int length = 0;
    };

    void keep();
    void restore();
    void pastePlain();
    void refresh();
    QRect toolkitCaretRect() const;
    void startBlinking();
    bool caretShown() const;
    int caretWidth() const;

    bool hideSelection_ = true;
    bool hidden_ = false;
    Held kept_;

    QImage cache_; // the editor as the toolkit drew it, without a caret
    bool cacheValid_ = false;
    bool painting_ = false;
    bool refreshPending_ = false;
    QRect caretRect_;
    QBasicTimer blink_;
    bool caretOn_ = true;
    bool composing_ = false;
};

} // namespace cover
