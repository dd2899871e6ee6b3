#include "covernote.h"

#include "app/canvas.h"
#include "app/core/layout.h"
#include "app/form.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace app {

namespace {

constexpr int kPadX = 12, kPadY = 7, kMargin = 10;

// The widget of the button bound to compose, where the eye is after a
// click on it.
QWidget* composeButton(Form& form)
{
    const auto& entries = form.layout().entries;
    for (std::size_t i = 1; i < entries.size(); ++i)
        for (const core::EventBinding& b : entries[i].bindings)
            if (b.handler == core::handler::Compose)
                return form.widgetOfEntry(static_cast<int>(i));
    return nullptr;
}

QFont noteFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPixelSize(14);
    return f;
}

} // namespace

CoverNote::CoverNote(QWidget* parent, QString text)
    : QWidget(parent)
    , text_(std::move(text))
{
    setObjectName(QStringLiteral("CoverNote"));
    // Seen, never in the way: clicks go to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFont(noteFont(this));
}

void CoverNote::show(Form& form, const QString& text)
{
    MainWindow* window = form.window();
    QWidget* canvas = canvasWidget(form);
    if (!window || !canvas)
        return;
    QWidget* client = window->client();
    for (CoverNote* old : client->findChildren<CoverNote*>(Qt::FindDirectChildrenOnly))
        delete old;

    // The free column right of the cover, between it and the window's edge;
    // a name too long for it is shortened in the middle.
    const QRect cover = canvas->geometry();
    const int left = cover.right() + 1 + kMargin;
    const int room = std::max(40, client->width() - kMargin - left);
    auto* note = new CoverNote(client, QString());
    const QFontMetrics fm(note->font());
    note->text_ = fm.elidedText(text, Qt::ElideMiddle, room - 2 * kPadX);
    const int w = std::min(room, fm.horizontalAdvance(note->text_) + 2 * kPadX);
    const int h = fm.height() + 2 * kPadY;
    const QWidget* button = composeButton(form);
    const int bottom = button && button->parentWidget() == client ? button->y() - kMargin : cover.bottom() - kMargin;
    note->setGeometry(left + (room - w) / 2, bottom - h, w, h);
    note->raise();
    note->QWidget::show();
    QTimer::singleShot(kShownMs, note, &QObject::deleteLater);
}

void CoverNote::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.fillPath(shape, QColor(45, 45, 45, 225));
    p.setPen(Qt::white);
    p.drawText(rect(), Qt::AlignCenter, text_);
}

} // namespace app
