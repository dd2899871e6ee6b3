/*
 * Wraps dlopen, dlsym and dlclose around one handle. close() always sets it back to null, so the
 * destructor and repeated closes release the library only once.
 */
#include "dynamic_library.h"

#include <dlfcn.h>

namespace platform {

DynamicLibrary::~DynamicLibrary()
{
    close();
}

bool DynamicLibrary::open(const std::string& nameOrPath)
{
    close();
    // RTLD_NOW makes unresolved symbols fail here, not at their first call.
    handle_ = ::dlopen(nameOrPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle_ != nullptr;
}

bool DynamicLibrary::openDescriptor(int fd)
{
    return open("/proc/self/fd/" + std::to_string(fd));
}

void* DynamicLibrary::resolve(const char* symbol) const
{
    return handle_ ? ::dlsym(handle_, symbol) : nullptr;
}

void DynamicLibrary::close()
{
    if (handle_)
        ::dlclose(handle_);
    handle_ = nullptr;
}

} // namespace platform
