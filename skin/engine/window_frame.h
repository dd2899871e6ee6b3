// The frame the engine draws on a top-level window: a child widget covering
// the window, masked to the ring outside the window's client area (its
// contentsRect), painting the border and the caption bar with the window's
// icon and title, and holding the caption buttons. Dragging the caption moves
// the window.
#pragma once

#include "skin_theme.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace skin::engine {

class CaptionButton : public QAbstractButton {
    Q_OBJECT
public:
    enum Kind { Close, Maximise, Minimise };
    CaptionButton(Kind kind, QWidget* parent);
    Kind kind() const { return kind_; }
    void setTheme(std::shared_ptr<const SkinTheme> theme);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Kind kind_;
    std::shared_ptr<const SkinTheme> theme_;
};

class WindowFrame : public QWidget {
    Q_OBJECT
public:
    WindowFrame(QWidget* window, std::shared_ptr<const SkinTheme> theme);

    void setTheme(std::shared_ptr<const SkinTheme> theme);
    // Follows the window: size, title, icon, active state, flags.
    void sync();
    QRect captionRect() const;
    CaptionButton* button(CaptionButton::Kind kind) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void layoutButtons();
    bool canMaximise() const;
    bool resizable() const;
    // The window edges under a point of the border ring, for resizing.
    Qt::Edges edgesAt(const QPoint& pos) const;
    void toggleMaximised();

    QWidget* window_;
    std::shared_ptr<const SkinTheme> theme_;
    CaptionButton* close_;
    CaptionButton* maximise_;
    CaptionButton* minimise_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

} // namespace skin::engine
