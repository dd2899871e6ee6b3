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

#include "app/core/bytes.h"
#include "app/core/record.h"
#include "app/core/value.h"

namespace core {

struct CommonDlgSettings {
    static constexpr std::uint32_t kVersion = 1;

    std::int32_t dialogType = 0; // 8, 0 open 1 save 2 font 3 help
    std::string title; // 9
    std::string fileName; // 10
    std::string filter; // 11
    std::int32_t filterIndex = 0; // 12, 0-based
    std::string defaultExtension; // 13
    std::string initialFolder; // 14
    std::int32_t createPrompt = 0; // 15
    std::int32_t fileMustExist = 1; // 16
    std::int32_t overwritePrompt = 1; // 17
    std::int32_t pathMustExist = 1; // 18
    std::int32_t keepCurrentFolder = 0; // 19
    Colour fontColour = 0; // 20
    std::int32_t bold = 0; // 21
    std::int32_t italic = 0; // 22
    std::int32_t strikeOut = 0; // 23
    std::int32_t underline = 0; // 24
    std::string fontName; // 25
    std::int32_t fontSize = 0; // 26, points
    std::string helpFile; // 27
    std::int32_t helpCommand = 0; // 28, 0..5
    std::int32_t helpContext = 0; // 29

    static RecordError read(ByteView record, CommonDlgSettings& out);
    Bytes write() const;
    Value get(int index) const;
    // Clamps the dialog type to 0..3 and the help command to 0..5, and raises
    // a negative filter index or font size to 0.
    void set(int index, const Value& v);

    bool operator==(const CommonDlgSettings&) const = default;
};

} // namespace core
