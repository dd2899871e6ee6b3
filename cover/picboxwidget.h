// The `PicBox` kind: a picture box that fills its client area with its
// background colour and draws its picture over it; it also holds children.
//
// The box is two widgets: the outer one is the whole control and paints only
// the frame of its border style; an inner one covers the client area, paints
// background and picture, and is where the children live (childHost()), so a
// frame narrows what the picture and the children see, and everything drawn
// inside is clipped to the client area.
//
// A picture is decoded when it is set (and at creation), and again only
// when the client area, the display mode or the screen's depth leaves what
// is held too small or fitted wrongly: never when painted. It is scaled
// once per destination size and scaling method and the result kept until
// the picture, the size or the screen depth changes.
#pragma once

#include "cover/control.h"
#include "cover/core/picbox_settings.h"
#include "cover/picture/picture.h"
#include "cover/picture/refusal.h"

#include <QImage>
#include <QSize>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

namespace cover {

class PicBoxWidget : public QWidget, public Control, public Container {
    Q_OBJECT
public:
    PicBoxWidget(QWidget* parent, core::PicBoxSettings settings, const CreateParams& params);
    ~PicBoxWidget() override;
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override;
    void set(int index, const base::Value& value) override;
    KeyTraits keyTraits() const override { return {}; }
    QWidget* childHost() override;

    // What the box holds now (for tests and the benchmark): the kind of the
    // decoded picture (Kind::None without one), the size its frames were
    // decoded at, the animation frame on show and whether it is advancing.
    picture::Kind pictureKind() const;
    // Why the bytes it holds show no picture (code None when they show one,
    // or when it holds none), kept from its own decode so that nobody
    // decodes them again to ask.
    const picture::Refusal& refusal() const { return refusal_; }
    QSize decodedSize() const;
    int frameShown() const { return frame_; }
    bool animating() const { return animation_.isActive(); }

    // The options a box decodes with when its client area is `client` in
    // display mode `mode` (see core::planDecode): a JPEG may come out
    // reduced by DCT scaling, but never below what the picture can be drawn
    // at in that area; stretched with the halftone method, a picture of one
    // frame comes out already fitted to the area.
    static picture::Options decodeOptions(int mode, QSize client, bool allFrames, bool halftone);

    // A picture drawn `scale` times as many pixels across (a cover saved at
    // 2x): `sharper` stands in for `picture` wherever a box holding exactly
    // those bytes is drawn so, instead of the picture enlarged. The bytes of
    // `sharper` must outlive every box (built-in data). Any other picture is
    // decoded again for the larger destination.
    static void addSharperPicture(base::ByteView picture, base::ByteView sharper);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class Client;

    void paintClient(QPainter& painter);
    QSize clientSize() const;
    void placeClient();
    void setPicture(const base::Value& value);
    void decode(QSize client);
    void review();
    void discardPicture();
    void startAnimation();
    void stopAnimation();
    void nextFrame();
    const QImage& frameImage(int index, QSize size);
    const QImage& sharpImage(QSize pixels, int scale, int index);
    bool halftone() const;

    core::PicBoxSettings settings_;
    Client* client_ = nullptr;
    std::optional<picture::Picture> picture_;
    picture::Refusal refusal_;
    bool fitted_ = false; // decoded fitted to the destination (see decodeOptions)
    bool halftone_ = true; // scaled by the halftone method: the screen is deep

    // Frames as drawn, at scaledSize_ by the method in scaledHalftone_. All
    // frames are kept when they fit in a budget, else only the one on show.
    // A frame drawn at its own size is an image over picture_'s pixels, so
    // this is declared after picture_ (destroyed first) and cleared before
    // picture_ changes.
    std::vector<QImage> scaled_;
    QSize scaledSize_;
    bool scaledHalftone_ = false;
    int cachedFrame_ = -1; // which frame scaled_[0] holds when only one is kept
    // The picture drawn at more pixels than the box has (sharpImage): a
    // still picture, or the animation frame sharpFrame_.
    QImage sharp_;
    int sharpFrame_ = 0;

    // GIF and WebP animation (see startAnimation for why a timer of the GUI
    // thread).
    QTimer animation_;
    bool animationStarted_ = false;
    int frame_ = 0;
};

} // namespace cover
