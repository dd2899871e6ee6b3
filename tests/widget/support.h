// Helpers shared by the widget tests.
#pragma once

#include "app/core/layout.h"
#include "app/form.h"

#include <QImage>

#include <memory>
#include <string>

namespace testsupport {

// The stored layout as built into the program.
core::StoredLayout storedLayout();

// Builds the stored layout's window (shown, offscreen) with the real
// compose and illustration handlers and no skin.
std::unique_ptr<app::Form> buildStoredForm();

// The entry id of the control named `utf8Name` in the stored layout.
std::uint32_t idOf(const core::StoredLayout& layout, const char* utf8Name);
QWidget* widgetNamed(app::Form& form, const char* utf8Name);

// Processes pending events so paints and posted events have run.
void settle();

// What a widget shows, its children included.
QImage grab(QWidget* w);

std::string gbk(const char* utf8);

} // namespace testsupport
