// The process heap, set up once at start, before anything sizeable is
// allocated.
#pragma once

namespace platform {

// Start-up touches a few large fresh blocks, and page faults on them weigh on
// the time to the first window: keep them in one heap, backed by huge pages
// where the kernel allows (a no-op elsewhere). bench/startup.sh measures it.
void prepareHeap();

} // namespace platform
