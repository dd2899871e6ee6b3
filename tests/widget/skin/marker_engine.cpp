// Someone else's library under the engine's name: it leaves a marker file the
// moment it is loaded (its constructor runs before anything is called), and
// it offers the entry point, so that loading it would pass unnoticed.
#include "skin/engine/skinh_api.h"

#include <cstdio>
#include <cstdlib>

__attribute__((constructor)) static void leaveMarker()
{
    if (const char* path = std::getenv("SKIN_TEST_MARKER"))
        if (std::FILE* f = std::fopen(path, "w"))
            std::fclose(f);
}

extern "C" SKINH_EXPORT int SKINH_CALL SkinH_AttachRes(const unsigned char*, int, const char*, int, int, int)
{
    return 0;
}
