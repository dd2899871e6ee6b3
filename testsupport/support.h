// Helpers shared by the widget tests and the benchmarks.
#pragma once

#include "app/core/layout.h"
#include "app/form.h"
#include "app/startup.h"

#include <QFont>
#include <QImage>

#include <memory>
#include <string>

namespace testsupport {

// The stored layout as built into the program.
app::core::StoredLayout storedLayout();

// Builds the stored layout's window as the program does (shown, offscreen,
// taking the user's keys, menu and drops) with the given handlers, by
// default the real compose and illustration ones and no skin. Throws when
// the window can't be built.
std::unique_ptr<app::Form> buildStoredForm(app::HandlerTable handlers = app::systemHandlers({}));

// The entry id of the control named `utf8Name` in the stored layout.
std::uint32_t idOf(const app::core::StoredLayout& layout, const char* utf8Name);
QWidget* widgetNamed(app::Form& form, const char* utf8Name);

// Processes pending events so paints and posted events have run.
void settle();

// What a widget shows, its children included.
QImage grab(QWidget* w);

std::string gbk(const char* utf8);

// The program's application set-up (font, icon, version, desktop name) for
// the life of this object; the toolkit's defaults come back afterwards, as
// the other tests expect them.
struct ApplicationSetUp {
    ApplicationSetUp();
    ~ApplicationSetUp();
    ApplicationSetUp(const ApplicationSetUp&) = delete;
    ApplicationSetUp& operator=(const ApplicationSetUp&) = delete;

    QFont font;
};

} // namespace testsupport
