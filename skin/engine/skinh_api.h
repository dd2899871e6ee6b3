// The engine's one entry point, shared by the engine and the program that
// loads it: C linkage, stdcall where the platform has such a convention (32-bit
// Windows), the platform's C convention elsewhere.
//
//   int SkinH_AttachRes(const unsigned char* data, int length,
//                       const char* password, int a, int b, int c);
//
// data/length: a skin file held in memory; the engine copies what it keeps,
// so the caller may free the buffer as soon as the call returns.
// password: reserved; the program passes an empty text. a, b, c: reserved, 0.
// Returns 0 when the skin is attached; any other value means nothing changed.
#pragma once

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#define SKINH_CALL __stdcall
#else
#define SKINH_CALL
#endif

#if defined(_WIN32)
#define SKINH_EXPORT __declspec(dllexport)
#else
#define SKINH_EXPORT __attribute__((visibility("default")))
#endif

namespace skin::engine {

inline constexpr const char* kLibraryName = "SkinH_EL.dll";
inline constexpr const char* kEntryPoint = "SkinH_AttachRes";

using AttachResFn = int(SKINH_CALL*)(const unsigned char* data, int length, const char* password, int a, int b, int c);

// Results of SkinH_AttachRes.
enum Result : int {
    Ok = 0,
    NoData = 1, // null pointer or length 0 or below
    BadHeader = 2, // magic, version, LZMA properties or size refused
    CorruptData = 3, // the stream does not unpack to the claimed size
    BadSkin = 4, // unpacked, but not a skin this engine can use
    NoApplication = 5, // no widget application in the process, or not its thread
    Failed = 6, // anything else (out of memory)
};

} // namespace skin::engine
