#include "lineeditor.h"

#include "cover/plaintext.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionFrame>

#include <algorithm>
#include <memory>

namespace cover {

namespace {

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
// Events after which the editor may draw differently. Moving the mouse
// about over it (entering and leaving may change the style's look),
// timers and paints change nothing.
bool changesTheLook(const QEvent* e)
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

// The toolkit's editor takes only data with a plain-text part, and then
// that part: data offering text only in another form is handed to it as its
// plain text, so the toolkit still does the rest (the caret following the
// drag, moving text within the line).
std::unique_ptr<QMimeData> asPlainText(const QMimeData* data)
{
    if (!data || data->hasText() || !offersText(data))
        return nullptr;
    auto plain = std::make_unique<QMimeData>();
    plain->setText(plainTextOf(data));
    return plain;
}

} // namespace

LineEditor::LineEditor(QWidget* parent)
    : QLineEdit(parent)
{
    setStyle(CaretlessStyle::instance());
    // Changes made through the editor's interface rather than by events.
    connect(this, &QLineEdit::textChanged, this, [this] { invalidate(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { invalidate(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { invalidate(); });
}

void LineEditor::invalidate()
{
    cacheValid_ = false;
    caretOn_ = true;
    if (blink_.isActive())
        startBlinking();
    update();
}

void LineEditor::placeCaret(int start, int length)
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

QString LineEditor::heldSelectedText() const
{
    if (hidden_)
        return text().mid(kept_.start, kept_.length);
    return selectedText();
}

void LineEditor::replaceHeldSelection(const QString& with)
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

bool LineEditor::event(QEvent* e)
{
    if (changesTheLook(e))
        invalidate();
    return QLineEdit::event(e);
}

void LineEditor::timerEvent(QTimerEvent* e)
{
    if (e->timerId() != blink_.timerId()) {
        QLineEdit::timerEvent(e);
        return;
    }
    caretOn_ = !caretOn_;
    update(caretRect_);
}

void LineEditor::paintEvent(QPaintEvent* e)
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
        // A widget can't be drawn into a picture while it paints: this time
        // the toolkit draws on screen, and the picture is made right after.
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

void LineEditor::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->accept();
        return;
    }
    if (e->matches(QKeySequence::Paste) && !isReadOnly()) {
        pastePlain();
        e->accept();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void LineEditor::inputMethodEvent(QInputMethodEvent* e)
{
    // While a composition is shown the input method marks the place.
    composing_ = !e->preeditString().isEmpty();
    QLineEdit::inputMethodEvent(e);
}

void LineEditor::focusOutEvent(QFocusEvent* e)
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

void LineEditor::focusInEvent(QFocusEvent* e)
{
    startBlinking();
    QLineEdit::focusInEvent(e); // selects everything when Tab brought us
    if (hidden_ || e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
        restore();
        hidden_ = false;
    }
}

void LineEditor::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    if (!menu)
        return;
    // The menu's paste (known by its text, the toolkit names it nowhere
    // else) takes the plain text too, and is offered whenever there is any.
    for (QAction* paste : menu->actions()) {
        if (!paste->text().startsWith(QLineEdit::tr("&Paste")))
            continue;
        paste->disconnect(this);
        paste->setEnabled(!isReadOnly() && offersText(QGuiApplication::clipboard()->mimeData()));
        connect(paste, &QAction::triggered, this, &LineEditor::pastePlain);
        break;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

void LineEditor::dragEnterEvent(QDragEnterEvent* e)
{
    const auto plain = asPlainText(e->mimeData());
    if (!plain) {
        QLineEdit::dragEnterEvent(e);
        return;
    }
    QDragEnterEvent copy(e->position().toPoint(), e->possibleActions(), plain.get(), e->buttons(), e->modifiers());
    QLineEdit::dragEnterEvent(&copy);
    e->setDropAction(copy.dropAction());
    e->setAccepted(copy.isAccepted());
}

void LineEditor::dragMoveEvent(QDragMoveEvent* e)
{
    const auto plain = asPlainText(e->mimeData());
    if (!plain) {
        QLineEdit::dragMoveEvent(e);
        return;
    }
    QDragMoveEvent copy(e->position().toPoint(), e->possibleActions(), plain.get(), e->buttons(), e->modifiers());
    QLineEdit::dragMoveEvent(&copy);
    e->setDropAction(copy.dropAction());
    e->setAccepted(copy.isAccepted());
}

void LineEditor::dropEvent(QDropEvent* e)
{
    const auto plain = asPlainText(e->mimeData());
    if (!plain) {
        QLineEdit::dropEvent(e);
        return;
    }
    QDropEvent copy(e->position(), e->possibleActions(), plain.get(), e->buttons(), e->modifiers());
    QLineEdit::dropEvent(&copy);
    e->setDropAction(copy.dropAction());
    e->setAccepted(copy.isAccepted());
}

void LineEditor::pastePlain()
{
    if (isReadOnly())
        return;
    // Plain text exactly as the toolkit's own paste takes it; other data as
    // its plain text.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString text = data && data->hasText() ? data->text() : plainTextOf(data);
    if (!text.isEmpty() || hasSelectedText())
        insert(text);
}

void LineEditor::keep()
{
    kept_.cursor = cursorPosition();
    kept_.start = hasSelectedText() ? selectionStart() : kept_.cursor;
    kept_.length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
}

void LineEditor::restore()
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

void LineEditor::refresh()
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

// The toolkit's caret box is the caret's place with 5 pixels either side
// (its caret here being 0 wide); the caret is as high as the line.
QRect LineEditor::toolkitCaretRect() const
{
    const QRect box = cursorRect();
    return QRect(box.x() + 5, box.y(), caretWidth(), box.height());
}

void LineEditor::startBlinking()
{
    caretOn_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash >= 2)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

bool LineEditor::caretShown() const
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

int LineEditor::caretWidth() const
{
    return QApplication::style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
}

} // namespace cover
