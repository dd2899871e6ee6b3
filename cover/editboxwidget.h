// The `EditBox` kind: a single- or multi-line text box.
#pragma once

#include "cover/control.h"
#include "cover/core/editbox_settings.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace cover {

class EditBoxWidget : public QWidget, public Control {
    Q_OBJECT
public:
    EditBoxWidget(QWidget* parent, core::EditBoxSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    core::Value get(int index) const override;
    void set(int index, const core::Value& value) override;
    core::Bytes writeSettings() const override;
    KeyTraits keyTraits() const override;

    // The whole current text as GBK, every line break as CR LF.
    std::string content() const;

private:
    core::EditBoxSettings settings_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* multi_ = nullptr;
};

} // namespace cover
