// Start and end of the GUI thread. The desktop-component initialisation that
// other window systems want on this thread has no counterpart on Linux: the
// calls stay in their place in the start-up order and do nothing.
#pragma once

namespace platform {

void initGuiThread();
void endGuiThread();

} // namespace platform
