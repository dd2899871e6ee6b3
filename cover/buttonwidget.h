// The `Button` kind: a push button whose click raises its event 0.
//
// Clicked is raised by a primary-button press and release over the button,
// or by Space pressed and released while it has the focus; never by Enter
// (the main window's keyboard rules click a button of button type 1 on
// Enter themselves). The caption is drawn with its two alignments and
// breaks onto further lines where it is wider than the button. A picture
// that decodes is shown centred instead of the caption.
#pragma once

#include "cover/control.h"
#include "cover/core/button_settings.h"

#include <QImage>
#include <QPushButton>

namespace cover {

class ButtonWidget : public QPushButton, public Control {
    Q_OBJECT
public:
    ButtonWidget(QWidget* parent, core::ButtonSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const base::Value& value) override;
    KeyTraits keyTraits() const override;

    // The caption's alignment flags, word wrap included.
    int captionFlags() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void apply();

    core::ButtonSettings settings_;
    QImage picture_;
};

} // namespace cover
