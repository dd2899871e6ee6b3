// The program's start-up and run, from the first step to the exit code.
#pragma once

#include "app/form.h"

namespace app {

// The handlers the stored layout binds, by handler reference. The created
// handler is given by the caller, so that tests can run without a skin.
HandlerTable systemHandlers(std::function<void()> createdHandler);

// Runs the program: reads the stored layout, builds the main window, runs
// the message loop. Returns the exit code; fatal errors end the process.
int run(std::function<void()> createdHandler);

} // namespace app
