// Where the program runs from.
#pragma once

#include <optional>
#include <string>

namespace platform {

// The full path of the running executable; empty when the system won't say
// (no /proc, or a path longer than the kernel will report).
std::string executablePath();
// The executable's directory: the path cut at its last separator, without a
// trailing separator ("" for an executable in the root directory). None when
// the executable's path is unknown: never a guess such as the root folder.
std::optional<std::string> runDirectory();
std::string directoryOf(const std::string& path);
bool setCurrentDirectory(const std::string& dir);
std::string currentDirectory();

} // namespace platform
