// Where the program runs from.
#pragma once

#include <string>

namespace platform {

// The full path of the running executable.
std::string executablePath();
// The executable's directory: the path cut at its last separator, without a
// trailing separator ("" for an executable in the root directory).
std::string runDirectory();
std::string directoryOf(const std::string& path);
bool setCurrentDirectory(const std::string& dir);
std::string currentDirectory();

} // namespace platform
