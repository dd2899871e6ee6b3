// Settings of the `window` kind (property indexes 8 to 31) and their record.
//
// Record, version 6 (115 bytes for the main window):
//   u32 version, i32 border style, i32 picture placement, u32 background,
//   i32 maximise box, minimise box, control box, start position, movable,
//   play count, Enter moves focus, Esc closes, F1 help, help context,
//   [v2] show in taskbar, [v3] drag anywhere, shape, [v4] always on top,
//   [v5] keep title active, [v6] counted class name,
//   then counted: background picture, icon, music, title, help file.
// Fields a lower version lacks keep their defaults.
#pragma once

#include "bytes.h"
#include "record.h"
#include "value.h"

#include <cstdint>
#include <string>

namespace core {

struct WindowSettings {
    static constexpr std::uint32_t kVersion = 6;

    std::string title; // 8
    std::int32_t borderStyle = 2; // 9, 0..6
    Colour background = kButtonFace; // 10
    Bytes backgroundPicture; // 11
    std::int32_t placement = 1; // 12, 0..3
    Bytes music; // 13
    std::int32_t playCount = 0; // 14, 0..2
    std::int32_t controlBox = 1; // 15
    std::int32_t maximiseBox = 0; // 16
    std::int32_t minimiseBox = 0; // 17
    std::int32_t startPosition = 1; // 18, 0..3
    std::int32_t movable = 1; // 19
    Bytes icon; // 20
    std::int32_t enterMovesFocus = 0; // 21
    std::int32_t escCloses = 1; // 22
    std::int32_t f1OpensHelp = 0; // 23
    std::string helpFile; // 24
    std::int32_t helpContext = 0; // 25
    std::int32_t showInTaskbar = 1; // 26
    std::int32_t dragAnywhere = 0; // 27
    std::int32_t shape = 0; // 28, 0..29
    std::int32_t alwaysOnTop = 0; // 29
    std::int32_t keepTitleActive = 0; // 30
    std::string className; // 31

    // An empty record leaves the defaults.
    static RecordError read(ByteView record, WindowSettings& out);
    Bytes write() const;

    Value get(int index) const;
    // Choices are clamped into their range; unknown indexes are ignored.
    void set(int index, const Value& v);

    bool operator==(const WindowSettings&) const = default;
};

} // namespace core
