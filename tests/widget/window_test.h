// The fixture of the tests that work the program's window as its user does:
// built as the program builds it, active, and gone after each test.
#pragma once

#include "testsupport/support.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace testsupport {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { open(app::systemHandlers({})); }
    void TearDown() override { form.reset(); }

    // The window anew, with these handlers in place of the current ones.
    void open(app::HandlerTable handlers)
    {
        form.reset();
        form = buildStoredForm(std::move(handlers));
        form->window()->activateWindow();
        settle();
    }

    std::unique_ptr<app::Form> form;
};

} // namespace testsupport
