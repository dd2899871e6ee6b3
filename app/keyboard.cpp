/*
 * Filters key presses for the form's main window. It lets exactly one delivery of each key
 * through, gathers the focused control's traits and the window's settings into a core::KeyContext,
 * and lets core::applyKeyRules choose an action, which it carries out through the Form. Returning
 * true consumes the key, so the focused control never sees it; returning false lets the toolkit
 * deliver it as usual.
 */
#include "keyboard.h"

#include "app/canvas.h"
#include "app/core/key_rules.h"
#include "app/coveractions.h"
#include "app/form.h"
#include "app/mainwindow.h"
#include "app/scaledview.h"
#include "cover/control.h"
#include "platform/keys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace app {

QWidget* focusIn(QWidget* window)
{
    QWidget* focus = QApplication::focusWidget();
    // The view that draws the window scaled holds the application's focus;
    // the window's own focus widget is the one inside it.
    if (focus && window && focus->window() != window && ScaledView::of(window) == focus->window())
        return window->focusWidget();
    return focus;
}

KeyboardRules::KeyboardRules(Form& form, QObject* parent)
    : QObject(parent)
    , form_(form)
{
}

bool KeyboardRules::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    MainWindow* window = form_.window();
    auto* widget = qobject_cast<QWidget*>(watched);
    // Once per key: at its first receiver, which is the focused widget (or
    // the window itself), not again while it propagates to the parents.
    if (!window || !widget || widget->window() != window)
        return false;
    // An application-wide filter sees the key at every widget it propagates through. Only the
    // delivery to the focused widget goes on to the rules; with no focus widget at all, this check
    // lets the key through.
    if (QWidget* focus = focusIn(window); focus && focus != widget)
        return false;

    const auto& key = static_cast<QKeyEvent&>(*event);
    const base::KeyPress press = platform::translateKey(key);
    // A widget that belongs to no control may give -1. Wherever no control comes back, the traits
    // stay at their defaults.
    const int focusEntry = form_.entryOfWidget(widget);
    const cover::Control* focused = form_.controlOfEntry(focusEntry);
    const cover::KeyTraits traits = focused ? focused->keyTraits() : cover::KeyTraits{};

    core::KeyContext ctx;
    // Only a real Enter can be claimed by the focus; any other key never counts as claimed,
    // whatever the control's traits say.
    ctx.focusClaimsKey = press.key == base::Key::Enter && traits.claimsEnter;
    ctx.focusIsDefaultButton = traits.defaultButton;
    int defaultButton = -1;
    // The scan starts at 1 because entry 0 is the main window, which has no control. It stops at
    // the first default button, so with several default buttons only the lowest index counts.
    for (std::size_t i = 1; i < form_.layout().entries.size() && defaultButton < 0; ++i) {
        const cover::Control* c = form_.controlOfEntry(static_cast<int>(i));
        if (c && c->keyTraits().defaultButton)
            defaultButton = static_cast<int>(i);
    }
    ctx.hasDefaultButton = defaultButton >= 0;
    const auto& ws = window->settings();
    ctx.enterMovesFocus = ws.enterMovesFocus != 0;
    ctx.escCloses = ws.escCloses != 0;
    ctx.f1OpensHelp = ws.f1OpensHelp != 0;

    // The event number raised as a click, both for the focused control and for the default button.
    const auto clickedEvent = 0;
    switch (core::applyKeyRules(press, ctx)) {
    case core::KeyAction::PassOn: return false;
    case core::KeyAction::FocusNext: form_.moveFocus(false); return true;
    case core::KeyAction::FocusPrevious: form_.moveFocus(true); return true;
    case core::KeyAction::ClickFocused:
        // The event is raised by entry id rather than index, so raiseEvent follows the entry's
        // event source like any other event.
        form_.raiseEvent(form_.layout().entries[static_cast<std::size_t>(focusEntry)].id, clickedEvent);
        return true;
    case core::KeyAction::ClickDefault:
        form_.raiseEvent(form_.layout().entries[static_cast<std::size_t>(defaultButton)].id, clickedEvent);
        return true;
    case core::KeyAction::Close: window->close(); return true;
    case core::KeyAction::OpenHelp:
        // No help viewer exists on this platform; the key is consumed.
        return true;
    // These three hand the whole form to the cover actions. The key is consumed whatever they do.
    case core::KeyAction::CopyCover: copyCover(form_); return true;
    case core::KeyAction::SaveCover: saveCover(form_); return true;
    case core::KeyAction::PasteIllustration: pasteIllustration(form_); return true;
    }
    // Reached only for an action value outside the cases listed; the key then passes on.
    return false;
}

} // namespace app
