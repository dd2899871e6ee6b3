// The `TransLabel` kind: draws nothing but the glyphs of its caption, so
// every other pixel shows what lies beneath it. It has no background, no
// border and no focus mark, and looks the same when disabled.
//
// A set stores the value and repaints at once: the area beneath the label
// first, then the label over it, both before the set returns, so no trace
// of the previous caption stays on screen.
#pragma once

#include "cover/control.h"
#include "cover/core/text_layout.h"
#include "cover/core/translabel_settings.h"

#include <QWidget>

#include <string>

namespace cover {

class TransLabelWidget : public QWidget, public Control {
    Q_OBJECT
public:
    TransLabelWidget(QWidget* parent, core::TransLabelSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const base::Value& value) override;
    KeyTraits keyTraits() const override { return {}; }

    const core::TransLabelSettings& settings() const { return settings_; }

    // Whether a caption too long for the label is drawn smaller, down to a
    // floor, rather than cut (core::fitText). Off unless turned on; a
    // setting of the running window, never stored.
    void setShrinkToFit(bool on);
    bool shrinkToFit() const { return shrinkToFit_; }

    // How the caption is drawn now: the pixel size of its font, the font's
    // own size, and whether the label cuts it even so.
    struct Fit {
        int size = 0;
        int fullSize = 0;
        bool cut = false;
    };
    Fit fit() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    // Repaints what lies beneath the label and then the label, now.
    void refresh();
    std::u32string caption32() const;

    core::TransLabelSettings settings_;
    bool shrinkToFit_ = false;
    // The last search's answer, for as long as what it depends on holds:
    // a label is painted far more often than its caption changes.
    mutable std::string fitKey_;
    mutable Fit fit_;
};

} // namespace cover
