// The main window, the one top-level window of the program: made from the
// `window` kind's settings, it holds the controls in its client area.
#pragma once

#include "app/core/window_record.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace app {

class MainWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOuterWidth = 819;
    static constexpr int kOuterHeight = 868;

    using EventSink = std::function<void(int event)>;

    MainWindow(core::WindowSettings settings, EventSink raise);
    ~MainWindow() override;

    // Where the controls live: the client area, kept at contentsRect() so a
    // frame drawn inside the window (by a skin) insets it.
    QWidget* client() { return client_; }
    const core::WindowSettings& settings() const { return settings_; }
    base::Value get(int index) const { return settings_.get(index); }
    void set(int index, const base::Value& value);

    // Shows the window as its start position says: centred on the primary
    // screen (kept inside its available area where it doesn't fit), outer
    // size exactly 819x868, activated. On a screen whose available area is
    // too small for that size, the window is drawn smaller, just enough to
    // fit (ScaledView; the factor is chosen here, before the first paint),
    // and placed by its drawn size; it keeps 819x868 as its own size.
    void showAsStarted();

    // Window events: 0 created, 1 may close, 2 being destroyed, 3 moved,
    // 4 resized, 5 activated, 6 deactivated, 8 first activated.
    enum Event {
        Created = 0,
        MayClose = 1,
        Destroyed = 2,
        Moved = 3,
        Resized = 4,
        Activated = 5,
        Deactivated = 6,
        FirstActivated = 8
    };

    // Stops raising events (a fatal error, or the end of the run).
    void detachEvents() { raise_ = nullptr; }

    // The window was closed: it has ended, even though the object lives on
    // until the form goes.
    bool closed() const { return closed_; }

    // Where the focus goes when the window is activated and no control of
    // its own holds the focus it had when last deactivated.
    void setFocusFallback(std::function<void()> f) { focusFallback_ = std::move(f); }

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void applyTitle();
    void fitOuterSize();
    void emitEvent(int event);

    core::WindowSettings settings_;
    EventSink raise_;
    std::function<void()> focusFallback_;
    QWidget* client_;
    QPointer<class ScaledView> view_;
    bool everActivated_ = false;
    bool closed_ = false;
};

} // namespace app
