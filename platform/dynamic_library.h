// A dynamically loaded library: open by path or from an open file, resolve
// an entry point by name, release on destruction.
#pragma once

#include <string>

namespace platform {

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // A name with a '/' is a path; a bare name goes through the ordinary
    // library search. Replaces any library already held.
    bool open(const std::string& nameOrPath);
    // Loads the file open on `fd` (through /proc/self/fd), so that what is
    // loaded is exactly the file the caller checked, whatever its name now
    // holds. The descriptor stays the caller's.
    bool openDescriptor(int fd);
    void* resolve(const char* symbol) const;
    void close();
    bool isOpen() const { return handle_ != nullptr; }

private:
    void* handle_ = nullptr;
};

} // namespace platform
