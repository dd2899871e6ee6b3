// The `CommonDlg` kind: an invisible control holding the settings of one
// system dialog, which it opens on request.
#pragma once

#include "cover/control.h"
#include "cover/core/commondlg_settings.h"

#include <QWidget>

namespace cover {

class CommonDlgHost : public QWidget, public Control {
    Q_OBJECT
public:
    CommonDlgHost(QWidget* parent, core::CommonDlgSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    core::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const core::Value& value) override { settings_.set(index, value); }
    core::Bytes writeSettings() const override { return settings_.write(); }
    KeyTraits keyTraits() const override { return {}; }

    // Shows the dialog the settings describe, modal to the main window;
    // true when the user confirmed a choice.
    bool open();

private:
    core::CommonDlgSettings settings_;
};

} // namespace cover
