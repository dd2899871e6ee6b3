// The main window's keyboard rules as an application-wide event filter: every
// key press meant for the main window or a control inside it passes here
// before the focused control sees it. A Form built for the user installs it.
#pragma once

#include <QObject>

class QWidget;

namespace app {

class Form;

// The widget that has the keyboard focus in the window: the application's
// focus widget, or the window's own where the window is drawn scaled in a
// view (which then holds the application's focus).
QWidget* focusIn(QWidget* window);

class KeyboardRules : public QObject {
    Q_OBJECT
public:
    explicit KeyboardRules(Form& form, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Form& form_;
};

} // namespace app
