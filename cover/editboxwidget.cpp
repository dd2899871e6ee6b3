#include "editboxwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/fontmaker.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QBasicTimer>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextFrameFormat>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cover {

namespace {

using Settings = core::EditBoxSettings;

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

bool isTab(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
}

// The multi-line editor keeps one paragraph per line. Going in, CR LF is
// the line break; coming out, every paragraph or line separator (Enter,
// Shift+Enter) is CR LF again. Nothing else is touched, so a non-breaking
// space stays one and wrapping adds nothing.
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
// position in the multi-line editor (one separator per line break).
int toEditorPosition(const QString& stored, int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(stored.size()));
    int breaks = 0;
    for (int i = 0; i + 1 < pos; ++i)
        if (stored[i] == u'\r' && stored[i + 1] == u'\n')
            ++breaks, ++i;
    return pos - breaks;
}

// The application's style, whatever it is at the moment, with one change:
// the line editor draws no caret of its own (LineEditor draws it). Every
// call goes to QApplication::style(), which stays the application's.
class CaretlessStyle final : public QStyle {
public:
    static CaretlessStyle* instance()
    {
        static CaretlessStyle* style = new CaretlessStyle; // lives as long as the program
        return style;
    }

    void polish(QWidget* w) override { app()->polish(w); }
    void unpolish(QWidget* w) override { app()->unpolish(w); }
    void polish(QApplication* a) override { app()->polish(a); }
    void unpolish(QApplication* a) override { app()->unpolish(a); }
    void polish(QPalette& pal) override { app()->polish(pal); }
    QRect itemTextRect(const QFontMetrics& fm, const QRect& r, int flags, bool enabled,
                       const QString& text) const override
    {
        return app()->itemTextRect(fm, r, flags, enabled, text);
    }
    QRect itemPixmapRect(const QRect& r, int flags, const QPixmap& pixmap) const override
    {
        return app()->itemPixmapRect(r, flags, pixmap);
    }
    void drawItemText(QPainter* p, const QRect& r, int flags, const QPalette& pal, bool enabled, const QString& text,
                      QPalette::ColorRole role) const override
    {
        app()->drawItemText(p, r, flags, pal, enabled, text, role);
    }
    void drawItemPixmap(QPainter* p, const QRect& r, int alignment, const QPixmap& pixmap) const override
    {
        app()->drawItemPixmap(p, r, alignment, pixmap);
    }
    QPalette standardPalette() const override { return app()->standardPalette(); }
    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        app()->drawPrimitive(pe, opt, p, w);
    }
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        app()->drawControl(ce, opt, p, w);
    }
    QRect subElementRect(SubElement se, const QStyleOption* opt, const QWidget* w) const override
    {
        return app()->subElementRect(se, opt, w);
    }
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w) const override
    {
        app()->drawComplexControl(cc, opt, p, w);
    }
    SubControl hitTestComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, const QPoint& pt,
                                     const QWidget* w) const override
    {
        return app()->hitTestComplexControl(cc, opt, pt, w);
    }
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w) const override
    {
        return app()->subControlRect(cc, opt, sc, w);
    }
    int pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const override
    {
        return m == PM_TextCursorWidth ? 0 : app()->pixelMetric(m, opt, w);
    }
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size, const QWidget* w) const override
    {
        return app()->sizeFromContents(ct, opt, size, w);
    }
    int styleHint(StyleHint sh, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override
    {
        return app()->styleHint(sh, opt, w, ret);
    }
    QPixmap standardPixmap(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override
    {
        return app()->standardPixmap(sp, opt, w);
    }
    QIcon standardIcon(StandardPixmap sp, const QStyleOption* opt, const QWidget* w) const override
    {
        return app()->standardIcon(sp, opt, w);
    }
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap, const QStyleOption* opt) const override
    {
        return app()->generatedIconPixmap(mode, pixmap, opt);
    }
    int layoutSpacing(QSizePolicy::ControlType a, QSizePolicy::ControlType b, Qt::Orientation o,
                      const QStyleOption* opt, const QWidget* w) const override
    {
        return app()->layoutSpacing(a, b, o, opt, w);
    }

private:
    static QStyle* app() { return QApplication::style(); }
};

// The single-line editor. Enter does nothing here. With hide selection on,
// a box without the focus shows no selection but keeps it: it comes back
// when the focus does, also when the focus arrives by Tab (where the line
// editor would otherwise select everything).
//
// The toolkit's editor measures and draws its whole line at every paint,
// also for each blink of the caret: with a text of hundreds of thousands of
// characters (there is no length limit) that keeps a core busy. So the
// editor's own drawing is kept as a picture, made again only when something
// that can change it happens (an edit, a caret move, a selection, a resize,
// the focus, the look), and the caret is blinked over that picture here;
// the editor itself is given a caret zero pixels wide.
class LineEditor final : public QLineEdit {
public:
    explicit LineEditor(QWidget* parent)
        : QLineEdit(parent)
    {
        setStyle(CaretlessStyle::instance());
        // Changes made through the editor's interface rather than by events.
        connect(this, &QLineEdit::textChanged, this, [this] { invalidate(); });
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] { invalidate(); });
        connect(this, &QLineEdit::selectionChanged, this, [this] { invalidate(); });
    }

    // The picture of the line is out of date: the next paint makes it anew,
    // with the caret shown (it shows at once after every change).
    void invalidate()
    {
        cacheValid_ = false;
        caretOn_ = true;
        if (blink_.isActive())
            startBlinking();
        update();
    }

    void setHideSelection(bool hide) { hideSelection_ = hide; }

    // Caret at `start` with `length` characters selected after it.
    void placeCaret(int start, int length)
    {
        const int size = static_cast<int>(text().size());
        kept_.start = std::clamp(start, 0, size);
        kept_.length = std::clamp(length, 0, size - kept_.start);
        kept_.cursor = kept_.start + kept_.length;
        hidden_ = false;
        restore();
        if (!hasFocus() && hideSelection_ && kept_.length > 0) {
            deselect();
            hidden_ = true;
        }
    }

    QString heldSelectedText() const
    {
        if (hidden_)
            return text().mid(kept_.start, kept_.length);
        return selectedText();
    }

    void replaceHeldSelection(const QString& with)
    {
        const bool wasHidden = hidden_;
        if (wasHidden)
            restore();
        insert(with);
        if (wasHidden) {
            keep();
            deselect();
        }
    }

protected:
    bool event(QEvent* e) override
    {
        if (changesTheLook(e))
            invalidate();
        return QLineEdit::event(e);
    }

    void timerEvent(QTimerEvent* e) override
    {
        if (e->timerId() != blink_.timerId()) {
            QLineEdit::timerEvent(e);
            return;
        }
        caretOn_ = !caretOn_;
        update(caretRect_);
    }

    void paintEvent(QPaintEvent* e) override
    {
        if (painting_) { // making the picture: the toolkit draws
            QLineEdit::paintEvent(e);
            return;
        }
        const qreal dpr = devicePixelRatioF();
        if (cacheValid_ && cache_.size() == size() * dpr) {
            QPainter p(this);
            p.drawImage(e->rect(), cache_, QRectF(QPointF(e->rect().topLeft()) * dpr, QSizeF(e->rect().size()) * dpr));
        } else {
            // A widget can't be drawn into a picture while it paints: this
            // time the toolkit draws on screen, and the picture is made
            // right after.
            QLineEdit::paintEvent(e);
            caretRect_ = toolkitCaretRect();
            if (!refreshPending_) {
                refreshPending_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { refresh(); }, Qt::QueuedConnection);
            }
        }
        if (caretShown()) {
            // As the toolkit draws it: the pixels beneath inverted where the
            // device can, else in the text colour.
            QPainter p(this);
            if (p.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
                p.setCompositionMode(QPainter::RasterOp_NotDestination);
            p.fillRect(caretRect_, palette().text());
        }
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (isEnter(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

    void inputMethodEvent(QInputMethodEvent* e) override
    {
        // While a composition is shown the input method marks the place.
        composing_ = !e->preeditString().isEmpty();
        QLineEdit::inputMethodEvent(e);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        blink_.stop();
        // A context menu of the box acts on the selection: leave it alone.
        if (e->reason() == Qt::PopupFocusReason) {
            QLineEdit::focusOutEvent(e);
            return;
        }
        keep();
        QLineEdit::focusOutEvent(e); // deselects for most reasons
        if (hideSelection_) {
            deselect();
            hidden_ = true;
        } else {
            restore();
        }
    }

    void focusInEvent(QFocusEvent* e) override
    {
        startBlinking();
        QLineEdit::focusInEvent(e); // selects everything when Tab brought us
        if (hidden_ || e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
            restore();
            hidden_ = false;
        }
    }

private:
    struct Held {
        int cursor = 0;
        int start = 0;
        int length = 0;
    };

    void keep()
    {
        kept_.cursor = cursorPosition();
        kept_.start = hasSelectedText() ? selectionStart() : kept_.cursor;
        kept_.length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    }

    void restore()
    {
        const int size = static_cast<int>(text().size());
        const int start = std::clamp(kept_.start, 0, size);
        const int length = std::clamp(kept_.length, 0, size - start);
        if (length == 0)
            setCursorPosition(std::clamp(kept_.cursor, 0, size));
        else if (kept_.cursor == start)
            setSelection(start + length, -length); // caret at the front
        else
            setSelection(start, length);
    }

    // Events after which the editor may draw differently. Moving the mouse
    // about over it (entering and leaving may change the style's look),
    // timers and paints change nothing.
    static bool changesTheLook(const QEvent* e)
    {
        switch (e->type()) {
        case QEvent::Timer:
        case QEvent::Paint:
        case QEvent::HoverMove:
        case QEvent::ToolTip:
        case QEvent::StatusTip:
        case QEvent::MetaCall:
        case QEvent::UpdateRequest:
        case QEvent::UpdateLater: return false;
        case QEvent::MouseMove: return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
        default: return true;
        }
    }

    void refresh()
    {
        refreshPending_ = false;
        if (cacheValid_ || size().isEmpty())
            return;
        const qreal dpr = devicePixelRatioF();
        cache_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(dpr);
        cache_.fill(Qt::transparent);
        painting_ = true;
        render(&cache_, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        painting_ = false;
        caretRect_ = toolkitCaretRect();
        cacheValid_ = true;
    }

    // The toolkit's caret box is the caret's place with 5 pixels either
    // side (its caret here being 0 wide); the caret is as high as the line.
    QRect toolkitCaretRect() const
    {
        const QRect box = cursorRect();
        return QRect(box.x() + 5, box.y(), caretWidth(), box.height());
    }

    void startBlinking()
    {
        caretOn_ = true;
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        if (flash >= 2)
            blink_.start(flash / 2, this);
        else
            blink_.stop();
    }

    bool caretShown() const
    {
        if (!hasFocus() || isReadOnly() || composing_ || !caretOn_)
            return false;
        // With a selection the caret shows only where the style says so.
        if (hasSelectedText()) {
            QStyleOptionFrame option;
            initStyleOption(&option);
            return QApplication::style()->styleHint(QStyle::SH_BlinkCursorWhenTextSelected, &option, this) != 0;
        }
        return true;
    }

    int caretWidth() const { return QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this); }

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

// The multi-line editor: Tab, with any modifier, is never text here; the
// main window's rules have already moved the focus for a plain Tab. Plain
// text only: what is pasted or dropped comes in without its formatting.
// (The toolkit's plain-text editor can't space its lines by a measure of
// our choosing, which the box needs; this editor can.)
class TextEditor final : public QTextEdit {
public:
    explicit TextEditor(QWidget* parent)
        : QTextEdit(parent)
    {
        setTabChangesFocus(true);
        setAcceptRichText(false);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (isTab(e)) {
            e->ignore();
            return;
        }
        QTextEdit::keyPressEvent(e);
    }
};

// Lies over a strip of a single-line box: lets the editor's ink show
// through but keeps the mouse from it.
class StripShield final : public QWidget {
public:
    explicit StripShield(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

struct LineBox {
    int ascent = 0;
    int descent = 0;
    int height() const { return ascent + descent; }
};

// The editor works in whole pixels; the typographic figures already are.
LineBox lineBoxOf(const QFont& font)
{
    const core::LineMetrics line = typoLineMetrics(font);
    return {static_cast<int>(std::lround(line.ascent)), static_cast<int>(std::lround(line.descent))};
}

// The line editor draws its text one pixel below its top edge.
constexpr int kLineEditorTopMargin = 1;

} // namespace

EditBoxWidget::EditBoxWidget(QWidget* parent, core::EditBoxSettings settings, const CreateParams& params)
    : QFrame(parent)
    , settings_(std::move(settings))
    , tabStop_(params.tabStop)
{
    // The focus lives in the editor; a click on the frame or on the strips
    // of a single-line box doesn't take it.
    setFocusPolicy(Qt::NoFocus);
    inside_ = new QWidget(this);
    inside_->setFocusPolicy(Qt::NoFocus);
    makeEditor();
}

Control* EditBoxWidget::create(const CreateParams& params)
{
    Control* c = createControl<EditBoxWidget, core::EditBoxSettings>(params);
    if (c)
        static_cast<EditBoxWidget*>(c)->enforceMinimumHeight();
    return c;
}

void EditBoxWidget::makeEditor()
{
    const std::string text = editor() ? content() : settings_.content;
    delete line_;
    delete multi_;
    delete stripAbove_;
    delete stripBelow_;
    line_ = nullptr;
    multi_ = nullptr;
    stripAbove_ = nullptr;
    stripBelow_ = nullptr;

    QWidget* ed;
    if (settings_.multiLine != 0) {
        multi_ = new TextEditor(inside_);
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setLineWrapMode(QTextEdit::WidgetWidth);
        multi_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        multi_->document()->setDocumentMargin(1);
        ed = multi_;
    } else {
        line_ = new LineEditor(inside_);
        line_->setFrame(false);
        stripAbove_ = new StripShield(inside_);
        stripBelow_ = new StripShield(inside_);
        // The box sets no limit of its own; the editor's default would cut a
        // long text at 32767 characters.
        line_->setMaxLength(std::numeric_limits<int>::max());
        ed = line_;
    }
    ed->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(ed);
    applyLook();
    setContent(text);
    selectAtCreation();
    placeEditor();
    ed->show();
    if (line_) {
        stripAbove_->show();
        stripBelow_->show();
        stripAbove_->raise();
        stripBelow_->raise();
    }
}

QWidget* EditBoxWidget::editor() const
{
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

void EditBoxWidget::applyLook()
{
    switch (settings_.borderStyle) {
    case 0: setFrameStyle(QFrame::NoFrame); break;
    case 2: setFrameStyle(QFrame::WinPanel | QFrame::Raised); break;
    case 3:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
        break;
    case 4:
        setFrameStyle(QFrame::Box | QFrame::Raised);
        setLineWidth(1);
        setMidLineWidth(1);
        break;
    case 5:
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        break;
    default: setFrameStyle(QFrame::WinPanel | QFrame::Sunken); break; // the sunken 3-D edge
    }

    const QColor background = backgroundColour(settings_.background);
    const QColor text = fromColourRef(settings_.textColour);
    const bool hideSelection = settings_.hideSelection != 0;
    QPalette pal = editor()->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Text, text);
    }
    if (hideSelection) {
        // Without the focus (or with the window inactive) a selection is
        // drawn in the inactive colours: make it invisible there.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, background);
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    }
    editor()->setPalette(pal);
    editor()->setAutoFillBackground(true);

    setFont(makeControlFont(settings_.font));
    const bool readOnly = settings_.readOnly();
    const Qt::Alignment h = settings_.alignment == 1 ? Qt::AlignHCenter
        : settings_.alignment == 2                   ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    if (line_) {
        static_cast<LineEditor*>(line_)->setHideSelection(hideSelection);
        line_->setReadOnly(readOnly);
        line_->setEchoMode(settings_.inputMode == 2 ? QLineEdit::Password : QLineEdit::Normal);
        // Top-aligned, so that the baseline lies where placeEditor() puts it
        // whatever the text.
        line_->setAlignment(h | Qt::AlignTop);
        static_cast<LineEditor*>(line_)->invalidate();
    } else {
        multi_->setReadOnly(readOnly);
        QTextOption option = multi_->document()->defaultTextOption();
        option.setAlignment(h);
        multi_->document()->setDefaultTextOption(option);
        spaceLines();
    }
    update();
}

int EditBoxWidget::lineHeight() const
{
    return lineBoxOf(font()).height();
}

void EditBoxWidget::spaceLines()
{
    // Lines one typographic line box apart, as the labels space them (the
    // box was laid out for faces whose lines are that high). The editor puts
    // the baseline four fifths down a line of fixed height; the top margin
    // makes up the rest, so the baseline lies a line-box ascent down.
    const LineBox box = lineBoxOf(font());
    if (box.height() <= 0)
        return;
    QTextDocument* doc = multi_->document();
    QTextFrameFormat frame = doc->rootFrame()->frameFormat();
    frame.setTopMargin(doc->documentMargin() + std::max(0.0, box.ascent - box.height() * 0.8));
    doc->rootFrame()->setFrameFormat(frame);
    QTextBlockFormat format;
    format.setLineHeight(box.height(), QTextBlockFormat::FixedHeight);
    const bool hadUndo = doc->isUndoAvailable();
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.mergeBlockFormat(format);
    // Text typed later takes the format of the line it is typed in. A new
    // text's undo history starts after this, not with it.
    if (!hadUndo)
        doc->clearUndoRedoStacks(QTextDocument::UndoStack);
}

QRect EditBoxWidget::textArea() const
{
    return textArea_;
}

void EditBoxWidget::placeEditor()
{
    const QRect inside = contentsRect();
    inside_->setGeometry(inside);
    const QRect local(QPoint(0, 0), inside.size());
    if (multi_) {
        textArea_ = inside;
        multi_->setGeometry(local);
        multi_->ensureCursorVisible();
        return;
    }
    // One line high, centred: the space left over, halved and truncated
    // toward zero, goes above the line, the rest below it.
    const LineBox box = lineBoxOf(font());
    const int above = std::max(0, (local.height() - box.height()) / 2);
    const QRect area(0, above, local.width(), std::clamp(box.height(), 0, local.height() - above));
    textArea_ = area.translated(inside.topLeft());
    // The editor is as high as the face's full ascent and descent, placed so
    // that its baseline falls on the text line's; the inside clips it.
    const QFontMetrics fm(font());
    line_->setGeometry(0, area.top() + box.ascent - fm.ascent() - kLineEditorTopMargin, local.width(),
                       fm.height() + 2 * kLineEditorTopMargin);
    stripAbove_->setGeometry(0, 0, local.width(), area.top());
    stripBelow_->setGeometry(0, area.bottom() + 1, local.width(), local.height() - area.bottom() - 1);
}

void EditBoxWidget::enforceMinimumHeight()
{
    if (multi_)
        return;
    const int minimum = lineHeight() + 2 * kEdgeThickness;
    if (height() < minimum)
        resize(width(), minimum); // top edge and width stay
}

void EditBoxWidget::setContent(const std::string& gbk)
{
    // A new text puts the caret before its first character, nothing selected.
    if (line_) {
        line_->setText(platform::fromGbk(gbk));
        static_cast<LineEditor*>(line_)->placeCaret(0, 0);
    } else {
        multi_->setPlainText(toEditorText(gbk));
        spaceLines();
        multi_->moveCursor(QTextCursor::Start);
        multi_->ensureCursorVisible();
    }
}

void EditBoxWidget::selectAtCreation()
{
    const int start = std::max(0, settings_.selectionStart);
    const int length = std::max(0, settings_.selectionLength);
    if (line_) {
        static_cast<LineEditor*>(line_)->placeCaret(start, length);
        return;
    }
    const QString stored = platform::fromGbk(content());
    const int from = toEditorPosition(stored, start);
    const int to = toEditorPosition(stored, start + std::min(length, std::numeric_limits<int>::max() - start));
    QTextCursor c(multi_->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
    multi_->ensureCursorVisible();
}

std::string EditBoxWidget::content() const
{
    if (line_)
        return platform::toGbk(line_->text());
    return fromEditorText(multi_->document()->toRawText());
}

std::string EditBoxWidget::selectedText() const
{
    if (line_)
        return platform::toGbk(static_cast<const LineEditor*>(line_)->heldSelectedText());
    return fromEditorText(multi_->textCursor().selectedText());
}

void EditBoxWidget::replaceSelection(const std::string& gbk)
{
    if (line_) {
        static_cast<LineEditor*>(line_)->replaceHeldSelection(platform::fromGbk(gbk));
        return;
    }
    QTextCursor c = multi_->textCursor();
    c.insertText(toEditorText(gbk));
    multi_->setTextCursor(c);
}

base::Value EditBoxWidget::get(int index) const
{
    if (index == Settings::kContent)
        return content();
    if (index == Settings::kSelectedText)
        return selectedText();
    return settings_.get(index);
}

void EditBoxWidget::set(int index, const base::Value& value)
{
    if (index == Settings::kSelectedText) {
        replaceSelection(base::asText(value));
        return;
    }
    settings_.set(index, value);
    if (index == Settings::kContent) {
        setContent(settings_.content);
    } else if (index == Settings::kMultiLine) {
        if ((settings_.multiLine != 0) != (multi_ != nullptr))
            makeEditor();
    } else {
        applyLook();
        placeEditor();
    }
}

KeyTraits EditBoxWidget::keyTraits() const
{
    return {.canHoldFocus = true, .claimsEnter = multi_ != nullptr && !settings_.readOnly()};
}

void EditBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(contentsRect(), backgroundColour(settings_.background));
    drawFrame(&p);
}

void EditBoxWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeEditor();
}

void EditBoxWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the frame and the strips are not the text
}

void EditBoxWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace cover
