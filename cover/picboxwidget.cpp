#include "picboxwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/core/picture_geometry.h"
#include "cover/qt_picture.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <qdrawutil.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace cover {

namespace {

using Settings = core::PicBoxSettings;

// Scaled frames of one animation are all kept while they take no more than
// this; beyond it only the frame on show is, and each frame is scaled again
// when it comes round (once per frame shown, still not once per repaint).
constexpr qsizetype kScaledCacheBudget = 64 * 1024 * 1024;

// The raised frame of a dialog: a two-pixel raised edge around a ring of
// face colour, three pixels in all.
void drawDialogFrame(QPainter& p, const QRect& r, const QPalette& pal)
{
    qDrawWinPanel(&p, r, pal, false);
    p.setPen(pal.color(QPalette::Button));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r.adjusted(2, 2, -3, -3));
}

struct SharperPicture {
    base::Bytes picture;
    base::ByteView sharper;
};

std::vector<SharperPicture>& sharperPictures()
{
    static std::vector<SharperPicture> list;
    return list;
}

// The scale the painter draws at: 1 on screen, 2 for a cover drawn at 2x.
int drawingScale(const QPainter& p)
{
    const QTransform t = p.deviceTransform();
    if (t.isScaling() && !t.isRotating() && t.m11() == t.m22() && t.m11() > 1)
        return static_cast<int>(std::lround(t.m11()));
    return 1;
}

} // namespace

void PicBoxWidget::addSharperPicture(base::ByteView picture, base::ByteView sharper)
{
    for (SharperPicture& known : sharperPictures())
        if (std::equal(known.picture.begin(), known.picture.end(), picture.begin(), picture.end())) {
            known.sharper = sharper;
            return;
        }
    sharperPictures().push_back({base::Bytes(picture.begin(), picture.end()), sharper});
}

// The client area: background, picture, and the box's children.
class PicBoxWidget::Client : public QWidget {
public:
    explicit Client(PicBoxWidget* box)
        : QWidget(box)
        , box_(box)
    {
        // Every pixel is painted (background first), so Qt need not clear.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        box_->paintClient(painter);
    }

private:
    PicBoxWidget* box_;
};

PicBoxWidget::PicBoxWidget(QWidget* parent, core::PicBoxSettings settings, const CreateParams& params)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    // A record may hold any number; the choices count as clamped from the start.
    settings_.set(Settings::kBorderStyle, settings_.borderStyle);
    settings_.set(Settings::kDisplayMode, settings_.displayMode);

    client_ = new Client(this);
    animation_.setSingleShot(true);
    animation_.setTimerType(Qt::PreciseTimer);
    connect(&animation_, &QTimer::timeout, this, [this] { nextFrame(); });

    // Decoded now, against the client area the box is about to get, so a
    // large JPEG can already come out reduced.
    const core::PixelRect c =
        core::clientArea(settings_.borderStyle, params.geometry.width(), params.geometry.height());
    halftone_ = halftone();
    decode(QSize(c.width, c.height));
}

PicBoxWidget::~PicBoxWidget()
{
    stopAnimation();
}

Control* PicBoxWidget::create(const CreateParams& params)
{
    return createControl<PicBoxWidget, core::PicBoxSettings>(params);
}

QWidget* PicBoxWidget::childHost()
{
    return client_;
}

base::Value PicBoxWidget::get(int index) const
{
    return settings_.get(index);
}

void PicBoxWidget::set(int index, const base::Value& value)
{
    switch (index) {
    case Settings::kBorderStyle: {
        const int before = settings_.borderStyle;
        settings_.set(index, value);
        if (settings_.borderStyle != before) {
            placeClient();
            review();
            update();
        }
        return;
    }
    case Settings::kBackground:
        settings_.set(index, value);
        client_->update();
        return;
    case Settings::kPicture: setPicture(value); return;
    case Settings::kDisplayMode: {
        const int before = settings_.displayMode;
        settings_.set(index, value);
        if (settings_.displayMode != before) {
            review();
            client_->update();
        }
        return;
    }
    case Settings::kPlayAnimation: {
        const bool before = settings_.playAnimation;
        settings_.set(index, value);
        // An animation is decoded again: all its frames, or only the first.
        const picture::Kind kind = picture::recognise(settings_.picture);
        if (settings_.playAnimation != before && (kind == picture::Kind::Gif || kind == picture::Kind::Webp)) {
            stopAnimation();
            discardPicture();
            decode(clientSize());
            client_->update();
        }
        return;
    }
    default:
        // Data source and data column are only kept: nothing here binds them.
        settings_.set(index, value);
        return;
    }
}

picture::Kind PicBoxWidget::pictureKind() const
{
    return picture_ ? picture_->kind : picture::Kind::None;
}

QSize PicBoxWidget::decodedSize() const
{
    if (!picture_ || picture_->frames.empty())
        return {};
    return {picture_->frames.front().width, picture_->frames.front().height};
}

picture::Options PicBoxWidget::decodeOptions(int mode, QSize client, bool allFrames, bool halftone)
{
    const core::DecodePlan plan = core::planDecode({}, {mode, {client.width(), client.height()}, halftone});
    picture::Options options;
    options.allFrames = allFrames;
    options.minWidth = plan.atLeast.width;
    options.minHeight = plan.atLeast.height;
    options.fitWidth = plan.fit.width;
    options.fitHeight = plan.fit.height;
    return options;
}

void PicBoxWidget::setPicture(const base::Value& value)
{
    // The animation stops and the old picture goes before anything of the
    // new bytes is looked at, whatever they turn out to be.
    stopAnimation();
    discardPicture();
    settings_.set(Settings::kPicture, value);
    decode(clientSize());
    client_->update();
}

void PicBoxWidget::decode(QSize client)
{
    discardPicture();
    if (settings_.picture.empty())
        return;
    const picture::Options options = decodeOptions(settings_.displayMode, client, settings_.playAnimation, halftone_);
    picture::Result result = picture::decode(settings_.picture, options);
    if (!result.picture || result.picture->frames.empty()) {
        // No kind, refused or too large: the box shows its background.
        refusal_ = picture::refusalOf(result);
        return;
    }
    picture_ = std::move(result.picture);
    fitted_ = options.fitWidth > 0 && picture_->frames.size() == 1;
}

void PicBoxWidget::review()
{
    halftone_ = halftone();
    // Nothing held is either no picture or bytes that did not decode, which
    // another size would not mend; a new picture is decoded where it is set.
    if (!picture_)
        return;
    const picture::Frame& first = picture_->frames.front();
    const core::DecodedPicture have{true, {picture_->width, picture_->height}, {first.width, first.height}, fitted_};
    const QSize client = clientSize();
    if (!core::planDecode(have, {settings_.displayMode, {client.width(), client.height()}, halftone_}).decode)
        return;
    decode(client);
    client_->update();
}

void PicBoxWidget::discardPicture()
{
    scaled_.clear();
    sharp_ = QImage();
    scaledSize_ = QSize();
    cachedFrame_ = -1;
    picture_.reset();
    refusal_ = {};
    fitted_ = false;
    frame_ = 0;
}

QSize PicBoxWidget::clientSize() const
{
    const core::PixelRect c = core::clientArea(settings_.borderStyle, width(), height());
    return {c.width, c.height};
}

void PicBoxWidget::placeClient()
{
    const core::PixelRect c = core::clientArea(settings_.borderStyle, width(), height());
    client_->setGeometry(c.x, c.y, c.width, c.height);
}

void PicBoxWidget::resizeEvent(QResizeEvent*)
{
    placeClient();
    review();
}

void PicBoxWidget::showEvent(QShowEvent*)
{
    // The screen it is shown on may not be the one asked at creation.
    review();
}

bool PicBoxWidget::event(QEvent* event)
{
    if (event->type() == QEvent::ScreenChangeInternal)
        review();
    return QWidget::event(event);
}

void PicBoxWidget::changeEvent(QEvent* event)
{
    // The button-face colour follows the application palette (a skin
    // changes it), and so do the frame's shades.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        update();
        client_->update();
    }
    QWidget::changeEvent(event);
}

void PicBoxWidget::paintEvent(QPaintEvent*)
{
    // Only the frame: the client widget covers the rest.
    if (settings_.borderStyle == 0)
        return;
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    switch (settings_.borderStyle) {
    case 1: qDrawWinPanel(&p, r, pal, true); break;
    case 2: drawDialogFrame(p, r, pal); break;
    case 3: qDrawShadePanel(&p, r, pal, true, 1); break;
    case 4:
        drawDialogFrame(p, r, pal);
        qDrawWinPanel(&p, r.adjusted(3, 3, -3, -3), pal, true);
        break;
    case 5:
        p.setPen(pal.color(QPalette::WindowText));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    default: break;
    }
}

void PicBoxWidget::paintClient(QPainter& painter)
{
    painter.fillRect(client_->rect(), backgroundColour(settings_.background));
    if (!picture_)
        return;
    const core::PixelRect d = core::pictureDestination(settings_.displayMode, picture_->width, picture_->height,
                                                       client_->width(), client_->height());
    if (d.empty())
        return;
    const QSize size(d.width, d.height);

    const int index = std::clamp(frame_, 0, static_cast<int>(picture_->frames.size()) - 1);
    const int scale = drawingScale(painter);
    // Painted at more pixels than the box has (a cover saved at 2x, a
    // scaled screen): the picture decoded for them, not its pixels enlarged.
    const QImage* sharp = scale > 1 ? &sharpImage(size * scale, scale, index) : nullptr;
    if (sharp && !sharp->isNull())
        painter.drawImage(QPoint(d.x, d.y), *sharp);
    else
        painter.drawImage(QPoint(d.x, d.y), frameImage(index, size));

    if (!animationStarted_)
        startAnimation();
}

const QImage& PicBoxWidget::frameImage(int index, QSize size)
{
    // The platform's halftone stretch on deep screens, dropping rows and
    // columns on shallow ones, as decided for the screen the box is on.
    const bool halftone = halftone_;
    const auto frames = static_cast<qsizetype>(picture_->frames.size());
    const bool keepAll = frames * size.width() * size.height() * 4 <= kScaledCacheBudget;
    if (size != scaledSize_ || halftone != scaledHalftone_
        || static_cast<qsizetype>(scaled_.size()) != (keepAll ? frames : 1)) {
        scaled_.assign(static_cast<std::size_t>(keepAll ? frames : 1), QImage());
        scaledSize_ = size;
        scaledHalftone_ = halftone;
        cachedFrame_ = -1;
    }
    QImage& slot = scaled_[keepAll ? static_cast<std::size_t>(index) : 0];
    if (!slot.isNull() && (keepAll || cachedFrame_ == index))
        return slot;

    const picture::Frame& frame = picture_->frames[static_cast<std::size_t>(index)];
    // Opaque frames are drawn as plain RGB; others with their alpha, so the
    // background shows through.
    const FrameAlpha alpha = picture_->kind == picture::Kind::Jpeg ? FrameAlpha::Opaque : FrameAlpha::Detect;
    if (frame.width == size.width() && frame.height == size.height()) {
        // scaled_ is always cleared before picture_ changes or goes.
        slot = borrowImage(frame, alpha);
    } else {
        slot = adoptImage(halftone ? picture::scaleArea(frame, size.width(), size.height())
                                   : picture::scaleDrop(frame, size.width(), size.height()),
                          alpha);
    }
    cachedFrame_ = index;
    return slot;
}

const QImage& PicBoxWidget::sharpImage(QSize pixels, int scale, int index)
{
    const bool animation = picture_->frames.size() > 1;
    if (!sharp_.isNull() && sharp_.size() == pixels && sharp_.devicePixelRatio() == scale
        && (!animation || sharpFrame_ == index))
        return sharp_;
    sharp_ = QImage();
    sharpFrame_ = index;
    if (animation) {
        // An animation's frames keep their own size: the one on show, scaled
        // for the larger destination.
        const picture::Frame& frame = picture_->frames[static_cast<std::size_t>(index)];
        sharp_ = adoptImage(halftone_ ? picture::scaleArea(frame, pixels.width(), pixels.height())
                                      : picture::scaleDrop(frame, pixels.width(), pixels.height()),
                            FrameAlpha::Detect);
        sharp_.setDevicePixelRatio(scale);
        return sharp_;
    }
    base::ByteView source = settings_.picture;
    for (const SharperPicture& known : sharperPictures())
        if (std::equal(known.picture.begin(), known.picture.end(), source.begin(), source.end())) {
            source = known.sharper;
            break;
        }
    // A still picture, fitted to the destination as it is decoded: a large
    // picture never has a frame of its own size here.
    picture::Options options;
    options.allFrames = false;
    if (halftone_) {
        options.fitWidth = pixels.width();
        options.fitHeight = pixels.height();
    }
    picture::Result result = picture::decode(source, options);
    // Bytes that decode once and not again (a stand-in that is not a
    // picture): what is held, enlarged, rather than a decode at every paint.
    const bool decoded = result.picture && !result.picture->frames.empty();
    picture::Frame frame = decoded ? std::move(result.picture->frames.front()) : picture_->frames.front();
    if (frame.width != pixels.width() || frame.height != pixels.height())
        frame = halftone_ ? picture::scaleArea(frame, pixels.width(), pixels.height())
                          : picture::scaleDrop(frame, pixels.width(), pixels.height());
    const picture::Kind kind = decoded ? result.picture->kind : picture_->kind;
    const FrameAlpha alpha = kind == picture::Kind::Jpeg ? FrameAlpha::Opaque : FrameAlpha::Detect;
    sharp_ = adoptImage(std::move(frame), alpha);
    sharp_.setDevicePixelRatio(scale);
    return sharp_;
}

bool PicBoxWidget::halftone() const
{
    const QScreen* s = screen();
    return !s || s->depth() > 16;
}

// GIF and WebP animation, on a single-shot timer of the GUI thread: only that
// thread can paint, and stopping it is synchronous, so no frame of a replaced
// picture is drawn. bench/animation_bench.cpp measures how well frames keep time.
void PicBoxWidget::startAnimation()
{
    animationStarted_ = true;
    if (!picture_ || (picture_->kind != picture::Kind::Gif && picture_->kind != picture::Kind::Webp)
        || picture_->frames.size() < 2 || !settings_.playAnimation)
        return;
    animation_.start(std::max(1, picture_->frames[static_cast<std::size_t>(frame_)].delayMs));
}

void PicBoxWidget::stopAnimation()
{
    animation_.stop();
    animationStarted_ = false;
    frame_ = 0;
}

void PicBoxWidget::nextFrame()
{
    if (!picture_ || picture_->frames.size() < 2)
        return;
    // Round and round while shown: the stored loop count is not read.
    frame_ = (frame_ + 1) % static_cast<int>(picture_->frames.size());
    animation_.start(std::max(1, picture_->frames[static_cast<std::size_t>(frame_)].delayMs));
    client_->update();
}

} // namespace cover
