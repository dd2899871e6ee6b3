// A loaded window: the main window and its controls as built from the stored
// layout, with property access and event dispatch by entry id.
#pragma once

#include "app/core/layout.h"
#include "app/core/tab_order.h"
#include "app/mainwindow.h"
#include "cover/property_access.h"

#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QWidget;

namespace cover {
class Control;
}

namespace app {

class CoverActions;
class CoverDrag;
class Form;
class KeyboardRules;

// Handler reference (as stored in a binding) -> the routine it names.
using HandlerTable = std::map<std::uint32_t, std::function<void(Form&)>>;

class Form : public cover::PropertyAccess {
public:
    ~Form() override;

    // Whether the window answers the user. The program's window does, and so
    // must the tests' and benchmarks' copies of it, which is why the form
    // wires this itself; a window built only to be drawn does not.
    enum class Input {
        // No rules: keys get the toolkit's defaults, drops are refused.
        DrawOnly,
        // The keyboard rules, the cover's context menu and drops, installed
        // application-wide once the window is built and for as long as the
        // form lives.
        User,
    };

    // Builds the hidden main window and its controls, raises the created
    // event, then shows the window. Returns nullptr when the layout can't be
    // built; the partly built window is destroyed then. When a handler of
    // the created, moved or resized event closes or destroys the window, the
    // build stops there: the form comes back without a window (window() is
    // null), nothing having been shown. Handlers get the Form, through which
    // they reach the controls.
    static std::unique_ptr<Form> build(const core::StoredLayout& layout, HandlerTable handlers,
                                       Input input = Input::DrawOnly);

    MainWindow* window() const { return window_; }
    const core::StoredLayout& layout() const { return layout_; }

    // Runs the handler bound to `event` of the entry (following its event
    // source); nothing when none is bound.
    void raiseEvent(std::uint32_t entryId, int event);

    base::Value get(std::uint32_t entryId, int index) override;
    void set(std::uint32_t entryId, int index, const base::Value& value) override;
    cover::Control* control(std::uint32_t entryId) override;

    // Entry indexes of the Tab sequence as it stands now.
    std::vector<int> tabSequence() const;
    // The entry index of the control that holds `w` (or is it), -1 if none.
    int entryOfWidget(const QWidget* w) const;
    QWidget* widgetOfEntry(int entryIndex) const;
    cover::Control* controlOfEntry(int entryIndex) const;
    // Moves the focus along the Tab sequence.
    void moveFocus(bool backwards);

private:
    Form(const core::StoredLayout& layout, HandlerTable handlers);
    bool createAll();
    void stackSiblings();
    QWidget* hostOf(std::uint32_t parentId) const;
    void dropWindow();
    void takeUserInput();

    core::StoredLayout layout_;
    HandlerTable handlers_;
    QPointer<MainWindow> window_;
    // One per layout entry; entry 0 (the main window) has none.
    std::vector<cover::Control*> controls_;
    std::vector<QPointer<QWidget>> widgets_;
    std::vector<std::string> tags_;
    std::vector<std::int32_t> pointers_;
    // All refer to this form, so they are removed before it goes.
    std::unique_ptr<KeyboardRules> keyboardRules_;
    std::unique_ptr<CoverActions> coverActions_;
    std::unique_ptr<CoverDrag> coverDrag_;
};

} // namespace app
