/*
 * Paints the skin's border and caption over a top-level window and lets the user move, resize,
 * maximise, minimise and close it from there. A WindowFrame is a child covering the whole window,
 * masked to the ring outside the window's contents margins, and owns three CaptionButton children.
 * setTheme sets those margins and calls sync, which fits geometry, mask, button visibility and
 * positions to the window. Presses on the ring start a system resize, presses on the caption a
 * system move or else a drag kept in dragging_ and dragOffset_.
 */
#include "window_frame.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace skin::engine {

CaptionButton::CaptionButton(Kind kind, QWidget* parent)
    : QAbstractButton(parent)
    , kind_(kind)
{
    // Caption buttons never take the keyboard focus: the window's own Tab
    // sequence stays what the program made it.
    setFocusPolicy(Qt::NoFocus);
    // Hover events make Qt repaint the button as the mouse enters or leaves, so underMouse()
    // selects the hover image.
    setAttribute(Qt::WA_Hover, true);
}

void CaptionButton::setTheme(std::shared_ptr<const SkinTheme> theme)
{
    theme_ = std::move(theme);
    resize(theme_->metric(Metric::CaptionButtonWidth), theme_->metric(Metric::CaptionButtonHeight));
    update();
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    if (!theme_)
        return;
    QPainter p(this);
    const bool pressed = isDown();
    const bool hover = underMouse();
    // Pressed wins over hover, hover over normal; the close image is complete in itself, while the
    // other kinds draw a shared background and then their glyph in the caption text colour.
    if (kind_ == Close) {
        const Image img = pressed ? Image::ClosePressed : hover ? Image::CloseHover : Image::CloseNormal;
        drawPatch(p, rect(), theme_->patch(img));
        return;
    }
    const Image bg = pressed ? Image::CaptionButtonPressed
        : hover              ? Image::CaptionButtonHover
                             : Image::CaptionButtonNormal;
    drawPatch(p, rect(), theme_->patch(bg));
    const bool active = window()->isActiveWindow();
    const QColor ink = theme_->colour(active ? Colour::CaptionText : Colour::CaptionTextInactive);
    const QImage glyph = theme_->tintedGlyph(kind_ == Maximise ? Image::GlyphMaximise : Image::GlyphMinimise, ink);
    // Centred with integer division: a 30-pixel button and a 10-pixel glyph give x = 10.
    p.drawImage(QPoint((width() - glyph.width()) / 2, (height() - glyph.height()) / 2), glyph);
}

WindowFrame::WindowFrame(QWidget* window, std::shared_ptr<const SkinTheme> theme)
    : QWidget(window)
    , window_(window)
    , close_(new CaptionButton(CaptionButton::Close, this))
    , maximise_(new CaptionButton(CaptionButton::Maximise, this))
    , minimise_(new CaptionButton(CaptionButton::Minimise, this))
{
    setObjectName(QStringLiteral("SkinH_WindowFrame"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true); // resize cursors over the border
    // Close and minimise act on the window directly; maximise goes through toggleMaximised, which
    // checks canMaximise first.
    connect(close_, &QAbstractButton::clicked, window_, &QWidget::close);
    connect(minimise_, &QAbstractButton::clicked, window_, &QWidget::showMinimized);
    connect(maximise_, &QAbstractButton::clicked, this, &WindowFrame::toggleMaximised);
    setTheme(std::move(theme));
}

void WindowFrame::setTheme(std::shared_ptr<const SkinTheme> theme)
{
    theme_ = std::move(theme);
    for (CaptionButton* b : {close_, maximise_, minimise_})
        b->setTheme(theme_);
    // The margins shrink the window's contentsRect, which the mask in sync subtracts, so they are
    // set before sync runs.
    window_->setContentsMargins(theme_->windowMargins());
    sync();
}

QRect WindowFrame::captionRect() const
{
    const int l = theme_->metric(Metric::BorderLeft), t = theme_->metric(Metric::BorderTop);
    const int r = theme_->metric(Metric::BorderRight);
    // In frame coordinates, between the side borders just below the top one: width 400 with
    // 4-pixel borders gives x 4 and width 392.
    return QRect(l, t, width() - l - r, theme_->metric(Metric::CaptionHeight));
}

CaptionButton* WindowFrame::button(CaptionButton::Kind kind) const
{
    switch (kind) {
    case CaptionButton::Close: return close_;
    case CaptionButton::Maximise: return maximise_;
    case CaptionButton::Minimise: return minimise_;
    }
    return nullptr;
}

bool WindowFrame::canMaximise() const
{
    // Equal minimum and maximum sizes mean a fixed-size window, which is never offered maximising.
    return (window_->windowFlags() & Qt::WindowMaximizeButtonHint) && window_->minimumSize() != window_->maximumSize();
}

bool WindowFrame::resizable() const
{
    // A fixed-size or maximised window is not resized from its ring.
    return window_->minimumSize() != window_->maximumSize() && !window_->isMaximized();
}

Qt::Edges WindowFrame::edgesAt(const QPoint& pos) const
{
    // The ring is thin: along the edge next to a corner, the last pixels
    // count for both edges, so that corners are easy to catch. The caption
    // itself moves the window; only the ring's outermost pixels resize there.
    constexpr int corner = 12;
    // At least one pixel per side, so a zero-width border still leaves a grip.
    const int l = std::max(1, theme_->metric(Metric::BorderLeft));
    const int t = std::max(1, theme_->metric(Metric::BorderTop));
    const int r = std::max(1, theme_->metric(Metric::BorderRight));
    const int b = std::max(1, theme_->metric(Metric::BorderBottom));
    const bool onLeft = pos.x() < l, onRight = pos.x() >= width() - r;
    const bool onTop = pos.y() < t, onBottom = pos.y() >= height() - b;
    const bool nearLeft = pos.x() < corner, nearRight = pos.x() >= width() - corner;
    const bool nearTop = pos.y() < corner, nearBottom = pos.y() >= height() - corner;
    // Example with 4-pixel borders on a 400-wide frame: (2, 8) is on the left and within 12 of the
    // top, giving Left and Top; (2, 50) gives Left only; (200, 2) gives Top only.
    Qt::Edges edges;
    if (onLeft || ((onTop || onBottom) && nearLeft))
        edges |= Qt::LeftEdge;
    if (onRight || ((onTop || onBottom) && nearRight))
        edges |= Qt::RightEdge;
    if (onTop || ((onLeft || onRight) && nearTop))
        edges |= Qt::TopEdge;
    if (onBottom || ((onLeft || onRight) && nearBottom))
        edges |= Qt::BottomEdge;
    return edges;
}

void WindowFrame::toggleMaximised()
{
    // Also guards the caption double-click, which does not look at whether the maximise button is
    // shown.
    if (!canMaximise())
        return;
    if (window_->isMaximized())
        window_->showNormal();
    else
        window_->showMaximized();
}

void WindowFrame::sync()
{
    setGeometry(window_->rect());
    // Only the ring outside the client area belongs to the frame: the
    // program's own widgets inside it are never covered.
    setMask(QRegion(rect()) - QRegion(window_->contentsRect()));
    // Raised above the program's widgets, which the mask lets it overlap only in the ring.
    raise();
    const Qt::WindowFlags f = window_->windowFlags();
    // layoutButtons runs after these because it skips hidden buttons.
    close_->setVisible(f & Qt::WindowCloseButtonHint);
    maximise_->setVisible(canMaximise());
    minimise_->setVisible(f & Qt::WindowMinimizeButtonHint);
    layoutButtons();
    update();
}

void WindowFrame::layoutButtons()
{
    const QRect cap = captionRect();
    const int bw = theme_->metric(Metric::CaptionButtonWidth), bh = theme_->metric(Metric::CaptionButtonHeight);
    const int y = cap.top() + (cap.height() - bh) / 2;
    // Buttons go right to left, close first, and hidden ones leave no gap: caption right edge 395,
    // CaptionButtonRight 4 and width 30 put close at x 362, the next one 30 plus the spacing
    // further left.
    int x = cap.right() + 1 - theme_->metric(Metric::CaptionButtonRight) - bw;
    for (CaptionButton* b : {close_, maximise_, minimise_}) {
        if (b->isHidden())
            continue;
        b->move(x, y);
        x -= bw + theme_->metric(Metric::CaptionButtonSpacing);
    }
}

void WindowFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The middle is left out; the mask confines the frame to the ring in any case.
    drawPatch(p, rect(), theme_->patch(Image::Frame), false);
    const bool active = window_->isActiveWindow();
    const QRect cap = captionRect();
    drawPatch(p, cap, theme_->patch(active ? Image::Caption : Image::CaptionInactive));

    // Icon, then the title, up to the left-most caption button.
    int left = cap.left() + theme_->metric(Metric::TitleLeft);
    int right = cap.right() - theme_->metric(Metric::CaptionButtonRight);
    for (CaptionButton* b : {close_, maximise_, minimise_})
        if (!b->isHidden())
            right = std::min(right, b->x() - 6);
    const int iconSize = theme_->metric(Metric::IconSize);
    const QIcon icon = window_->windowIcon();
    if (iconSize > 0 && !icon.isNull()) {
        const QRect iconRect(left, cap.top() + (cap.height() - iconSize) / 2, iconSize, iconSize);
        // An inactive window's icon is drawn in Disabled mode; a zero IconSize or a window without
        // icon skips both icon and gap.
        icon.paint(&p, iconRect, Qt::AlignCenter, active ? QIcon::Normal : QIcon::Disabled);
        left += iconSize + 6;
    }
    QFont font = window_->font();
    font.setPixelSize(theme_->metric(Metric::TitlePixelSize));
    font.setBold(theme_->metric(Metric::TitleBold) != 0);
    p.setFont(font);
    p.setPen(theme_->colour(active ? Colour::CaptionText : Colour::CaptionTextInactive));
    const QFontMetrics fm(font);
    QRect textRect(left, cap.top(), std::max(0, right - left), cap.height());
    // Elided to the room between icon and buttons before any centring, so a centred title never
    // exceeds that room.
    const QString title = fm.elidedText(window_->windowTitle(), Qt::ElideRight, textRect.width());
    int align = Qt::AlignVCenter | Qt::AlignLeft;
    // Only value 1 centres. Example: caption from 4, 392 wide, title 100 wide gives x = 150, kept
    // only if 150 is at least left and 250 at most right; otherwise the title stays left-aligned.
    if (theme_->metric(Metric::TitleAlignment) == 1) {
        // Centred on the whole caption where it fits beside icon and buttons.
        const int w = fm.horizontalAdvance(title);
        const int x = cap.left() + (cap.width() - w) / 2;
        if (x >= left && x + w <= right)
            textRect = QRect(x, cap.top(), w + 1, cap.height());
    }
    p.drawText(textRect, align, title);
}

void WindowFrame::mousePressEvent(QMouseEvent* e)
{
    // A resizable window (a file dialog) is resized from its border ring by
    // the window system; where it cannot, the border does nothing.
    if (e->button() == Qt::LeftButton && resizable()) {
        // The frame gets mouse events only inside its mask, so positions here lie on the ring or
        // caption.
        if (const Qt::Edges edges = edgesAt(e->position().toPoint())) {
            if (QWindow* h = window_->windowHandle())
                h->startSystemResize(edges);
            // Returns even without a window handle, so a press on the border never starts a move.
            return;
        }
    }
    if (e->button() != Qt::LeftButton || !captionRect().contains(e->position().toPoint())) {
        QWidget::mousePressEvent(e);
        return;
    }
    // The window system moves the window where it can; otherwise we do.
    if (QWindow* h = window_->windowHandle(); h && h->startSystemMove())
        return;
    dragging_ = true;
    // Offset from the window's top-left to the cursor in global coordinates, so the window keeps
    // its place under the cursor while dragged.
    dragOffset_ = e->globalPosition().toPoint() - window_->pos();
}

void WindowFrame::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_ && (e->buttons() & Qt::LeftButton)) {
        window_->move(e->globalPosition().toPoint() - dragOffset_);
        return;
    }
    const Qt::Edges edges = resizable() ? edgesAt(e->position().toPoint()) : Qt::Edges();
    // Corners get diagonal cursors, sides straight ones; no edge, including every window that is
    // not resizable, resets the cursor.
    if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
        setCursor(Qt::SizeFDiagCursor);
    else if (edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge))
        setCursor(Qt::SizeBDiagCursor);
    else if (edges & (Qt::LeftEdge | Qt::RightEdge))
        setCursor(Qt::SizeHorCursor);
    else if (edges & (Qt::TopEdge | Qt::BottomEdge))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

void WindowFrame::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        dragging_ = false;
}

void WindowFrame::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && captionRect().contains(e->position().toPoint()))
        toggleMaximised();
}

} // namespace skin::engine
