#include "editboxwidget.h"

#include "cover/control_factory.h"
#include "platform/gbk.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <limits>

namespace cover {

namespace {

QString toDisplay(const std::string& gbk)
{
    QString t = platform::fromGbk(gbk);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

} // namespace

EditBoxWidget::EditBoxWidget(QWidget* parent, core::EditBoxSettings settings, const CreateParams& params)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* editor;
    if (settings_.multiLine == 1) {
        multi_ = new QPlainTextEdit(this);
        multi_->setPlainText(toDisplay(settings_.content));
        editor = multi_;
    } else {
        line_ = new QLineEdit(this);
        line_->setMaxLength(std::numeric_limits<int>::max());
        line_->setText(toDisplay(settings_.content));
        line_->setCursorPosition(0);
        editor = line_;
    }
    layout->addWidget(editor);
    setFocusProxy(editor);
    editor->setFocusPolicy(params.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

Control* EditBoxWidget::create(const CreateParams& params)
{
    return createControl<EditBoxWidget, core::EditBoxSettings>(params);
}

std::string EditBoxWidget::content() const
{
    QString t = multi_ ? multi_->toPlainText() : line_->text();
    t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return platform::toGbk(t);
}

core::Value EditBoxWidget::get(int index) const
{
    if (index == 8)
        return content();
    return settings_.get(index);
}

void EditBoxWidget::set(int index, const core::Value& value)
{
    settings_.set(index, value);
    if (index == 8) {
        if (multi_)
            multi_->setPlainText(toDisplay(settings_.content));
        else
            line_->setText(toDisplay(settings_.content));
    }
}

core::Bytes EditBoxWidget::writeSettings() const
{
    core::EditBoxSettings s = settings_;
    s.content = content();
    return s.write();
}

KeyTraits EditBoxWidget::keyTraits() const
{
    return {.canHoldFocus = true, .claimsEnter = settings_.multiLine == 1 && !settings_.readOnly()};
}

} // namespace cover
