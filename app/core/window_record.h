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

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

#include <cstdint>
#include <string>

namespace app::core {

struct WindowSettings {
    static constexpr std::uint32_t kVersion = 6;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kTitle = 8;
    static constexpr int kBorderStyle = 9;
    static constexpr int kBackground = 10;
    static constexpr int kBackgroundPicture = 11;
    static constexpr int kPlacement = 12;
    static constexpr int kMusic = 13;
    static constexpr int kPlayCount = 14;
    static constexpr int kControlBox = 15;
    static constexpr int kMaximiseBox = 16;
    static constexpr int kMinimiseBox = 17;
    static constexpr int kStartPosition = 18;
    static constexpr int kMovable = 19;
    static constexpr int kIcon = 20;
    static constexpr int kEnterMovesFocus = 21;
    static constexpr int kEscCloses = 22;
    static constexpr int kF1OpensHelp = 23;
    static constexpr int kHelpFile = 24;
    static constexpr int kHelpContext = 25;
    static constexpr int kShowInTaskbar = 26;
    static constexpr int kDragAnywhere = 27;
    static constexpr int kShape = 28;
    static constexpr int kAlwaysOnTop = 29;
    static constexpr int kKeepTitleActive = 30;
    static constexpr int kClassName = 31;

    std::string title;
    std::int32_t borderStyle = 2; // 0..6
    base::Colour background = base::kButtonFace;
    base::Bytes backgroundPicture;
    std::int32_t placement = 1; // 0..3
    base::Bytes music;
    std::int32_t playCount = 0; // 0..2
    std::int32_t controlBox = 1;
    std::int32_t maximiseBox = 0;
    std::int32_t minimiseBox = 0;
    std::int32_t startPosition = 1; // 0..3
    std::int32_t movable = 1;
    base::Bytes icon;
    std::int32_t enterMovesFocus = 0;
    std::int32_t escCloses = 1;
    std::int32_t f1OpensHelp = 0;
    std::string helpFile;
    std::int32_t helpContext = 0;
    std::int32_t showInTaskbar = 1;
    std::int32_t dragAnywhere = 0;
    std::int32_t shape = 0; // 0..29
    std::int32_t alwaysOnTop = 0;
    std::int32_t keepTitleActive = 0;
    std::string className;

    // An empty record leaves the defaults.
    static base::RecordError read(base::ByteView record, WindowSettings& out);
    base::Bytes write() const;

    base::Value get(int index) const;
    // Choices are clamped into their range; unknown indexes are ignored.
    void set(int index, const base::Value& v);

    bool operator==(const WindowSettings&) const = default;
};

} // namespace app::core
