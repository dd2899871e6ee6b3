// Writing the skin engine library out next to the executable.
#pragma once

#include "app/core/bytes.h"

#include <functional>
#include <string>

namespace skin::core {

inline constexpr const char* kEngineFileName = "SkinH_EL.dll";

enum class DeployResult {
    Present,   // something of that name was already there; nothing written
    Written,   // the image now stands under the real name
    Failed,    // could not write; nothing is left under the real name
};

// Writes `bytes` to an open file descriptor, all of it or nothing useful:
// returns false on any error. The default writes in a loop until done; tests
// pass one that fails midway to stand in for a full disk or a killed process.
using WriteAll = std::function<bool(int fd, ::core::ByteView bytes)>;

// Makes sure "<runDirectory>/SkinH_EL.dll" exists. Anything of that name
// (file, directory, dangling symbolic link) counts as present and is left
// alone, whatever it holds. Otherwise the image is written to a temporary
// name in the same directory and renamed into place, so that the real name
// only ever holds the complete image. Errors are not reported beyond the
// result, and the caller is expected to ignore that too.
DeployResult ensureEngineAt(const std::string& runDirectory, ::core::ByteView image,
                            const WriteAll& writeAll = {});

} // namespace skin::core
