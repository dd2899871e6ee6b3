// Settings of the `CommonDlg` kind (indexes 8 to 29) and their record.
//
// Record, version 1, little-endian:
//   u32 version, u32 dialog type, i32 initial filter index, u32 create prompt,
//   u32 file must exist, u32 overwrite prompt, u32 path must exist,
//   u32 keep current folder, u32 font colour, u32 bold, u32 italic,
//   u32 strike-out, u32 underline, i32 font size, u32 help command,
//   i32 help context, then seven texts, each i32 count + GBK bytes:
//   title, file name, filter, default extension, initial folder, font name,
//   help file.
#pragma once

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

namespace cover::core {

struct CommonDlgSettings {
    static constexpr std::uint32_t kVersion = 1;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kDialogType = 8;
    static constexpr int kTitle = 9;
    static constexpr int kFileName = 10;
    static constexpr int kFilter = 11;
    static constexpr int kFilterIndex = 12;
    static constexpr int kDefaultExtension = 13;
    static constexpr int kInitialFolder = 14;
    static constexpr int kCreatePrompt = 15;
    static constexpr int kFileMustExist = 16;
    static constexpr int kOverwritePrompt = 17;
    static constexpr int kPathMustExist = 18;
    static constexpr int kKeepCurrentFolder = 19;
    static constexpr int kFontColour = 20;
    static constexpr int kBold = 21;
    static constexpr int kItalic = 22;
    static constexpr int kStrikeOut = 23;
    static constexpr int kUnderline = 24;
    static constexpr int kFontName = 25;
    static constexpr int kFontSize = 26;
    static constexpr int kHelpFile = 27;
    static constexpr int kHelpCommand = 28;
    static constexpr int kHelpContext = 29;

    std::int32_t dialogType = 0; // 0 open 1 save 2 font 3 help
    std::string title;
    std::string fileName;
    std::string filter;
    std::int32_t filterIndex = 0; // 0-based
    std::string defaultExtension;
    std::string initialFolder;
    std::int32_t createPrompt = 0;
    std::int32_t fileMustExist = 1;
    std::int32_t overwritePrompt = 1;
    std::int32_t pathMustExist = 1;
    std::int32_t keepCurrentFolder = 0;
    base::Colour fontColour = 0;
    std::int32_t bold = 0;
    std::int32_t italic = 0;
    std::int32_t strikeOut = 0;
    std::int32_t underline = 0;
    std::string fontName;
    std::int32_t fontSize = 0; // points
    std::string helpFile;
    std::int32_t helpCommand = 0; // 0..5
    std::int32_t helpContext = 0;

    static base::RecordError read(base::ByteView record, CommonDlgSettings& out);
    base::Bytes write() const;
    base::Value get(int index) const;
    // Clamps the dialog type to 0..3 and the help command to 0..5, and raises
    // a negative filter index or font size to 0.
    void set(int index, const base::Value& v);

    bool operator==(const CommonDlgSettings&) const = default;
};

} // namespace cover::core
