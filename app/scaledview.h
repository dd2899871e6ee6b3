// The main window drawn smaller on a screen too small for it: the window
// and everything in it go into a view that draws them through one scale
// transform, so text is laid out at full size and drawn at the screen's
// pixel size (crisp, not a shrunk bitmap), and the view passes the mouse,
// keys, input methods and drags back at full size. The window keeps its
// own size, so a cover taken from it is 560x816 whatever the scale.
#pragma once

#include <QGraphicsView>

class QGraphicsProxyWidget;

namespace app {

class ScaledView : public QGraphicsView {
    Q_OBJECT
public:
    // Takes `window` (a top-level widget, not yet shown) into the view,
    // drawn at `scale`.
    ScaledView(QWidget* window, double scale);

    double scale() const { return scale_; }
    QWidget* hosted() const { return window_; }
    // Puts the view, and so the window, at a place on the screen.
    void placeAt(const QPoint& place);
    // Lets the window go (before it is destroyed by its owner).
    void release();

    // The view that hosts `w`'s window, or nullptr when it is on the
    // screen itself.
    static ScaledView* of(const QWidget* w);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QGraphicsProxyWidget* proxy_;
    double scale_;
};

} // namespace app
