#include "gui_thread.h"

namespace platform {

void initGuiThread()
{
    // Nothing to initialise on Linux.
}

void endGuiThread()
{
}

} // namespace platform
