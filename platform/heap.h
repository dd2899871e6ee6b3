// The process heap, set up once at start, before anything sizeable is
// allocated.
#pragma once

namespace platform {

// Start-up allocates a few large blocks at once (decoded pictures, the
// window's backing store, font tables) and touches every byte of them. On
// Linux each fresh 4 KiB page costs a fault, and in a virtual machine a
// fault is expensive: thousands of them were a fifth of the time to the
// first painted window. This keeps such blocks in the main heap and lets
// the kernel back the heap with 2 MiB pages where it allows that, so one
// fault serves 512 pages. Memory is not handed back to the system below a
// high mark, which suits a small program that lives as long as its window.
// Does nothing where the C library or the kernel has no such means.
void prepareHeap();

} // namespace platform
