// The renderer's files (the texts it reads and the picture it writes) and its
// usage errors, handled as a careful command-line tool handles them. No
// toolkit here.
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace render {

// Texts files above this are refused: six short texts never come near it,
// and a device such as /dev/zero would otherwise be read without end.
inline constexpr std::size_t kMaxTextsBytes = 1024 * 1024;

// Reads a texts file: a regular file (a named pipe, a device or a directory
// is refused without being read, and nothing waits for a writer) of at most
// `limit` bytes. False with a message in `error` otherwise.
bool readTextsFile(const std::string& path, std::string& out, std::string& error, std::size_t limit = kMaxTextsBytes);

// Says on the standard error output what was wrong with the command line
// and where the help is, as `program: message` and `Try 'program --help'.`;
// returns the exit status for bad usage, 2. The renderer and the server
// share it.
int usageError(const char* program, const std::string& message);

// The value of the option at argv[i]: the next argument, which `i` then
// points at. False when the option is the last argument.
bool optionValue(int argc, char** argv, int& i, std::string& into);

// Writes `bytes` where the user asked, and only there:
//   "-"                      standard output;
//   a new name, a regular file  a temporary file beside it, renamed over it
//                            once complete (an existing file keeps its mode);
//                            on failure the old file stays and no temporary;
//   a named pipe, a character device  written directly, as Unix tools do;
//   a symbolic link          opened by the kernel, so the system's link
//                            protections apply; a regular target has its
//                            space reserved before its first byte changes;
//   anything else            refused.
// Returns an empty string, or what went wrong.
std::string writeOutput(const std::string& path, std::span<const unsigned char> bytes);

} // namespace render
