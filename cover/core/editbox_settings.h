// Settings of the `EditBox` kind (indexes 8 to 28; 26, the selected text,
// exists only at run time) and their record.
//
// Record, version 2, little-endian; the fields after the u16 are unaligned:
//   0 u32 version, 4 border style, 8 text colour, 12 background,
//   16 hide selection, 20 maximum length, 24 multi-line, 28 scroll bars,
//   32 alignment, 36 input mode (all u32), 40 u16 password character,
//   42 i32 case conversion, spin mode, spin minimum, spin maximum,
//   selection start, selection length, 66 u32 F + font record,
//   u32 C + content, [v2] u32 S + data source, u32 D + data column.
#pragma once

#include "base/bytes.h"
#include "base/record.h"
#include "base/value.h"

namespace cover::core {

struct EditBoxSettings {
    static constexpr std::uint32_t kVersion = 2;

    // Property indexes, as the layout's handlers and the window address them.
    static constexpr int kContent = 8;
    static constexpr int kBorderStyle = 9;
    static constexpr int kTextColour = 10;
    static constexpr int kBackground = 11;
    static constexpr int kFont = 12;
    static constexpr int kHideSelection = 13;
    static constexpr int kMaxLength = 14;
    static constexpr int kMultiLine = 15;
    static constexpr int kScrollBars = 16;
    static constexpr int kAlignment = 17;
    static constexpr int kInputMode = 18;
    static constexpr int kPasswordChar = 19;
    static constexpr int kCaseConversion = 20;
    static constexpr int kSpinMode = 21;
    static constexpr int kSpinMinimum = 22;
    static constexpr int kSpinMaximum = 23;
    static constexpr int kSelectionStart = 24;
    static constexpr int kSelectionLength = 25;
    static constexpr int kSelectedText = 26; // the editor's, never stored
    static constexpr int kDataSource = 27;
    static constexpr int kDataColumn = 28;

    std::string content; // GBK, line breaks as CR LF
    std::int32_t borderStyle = 1;
    base::Colour textColour = 0x000000;
    base::Colour background = 0xFFFFFF;
    base::Bytes font;
    std::int32_t hideSelection = 1;
    std::int32_t maxLength = 0; // 0: no limit of the box's own
    std::int32_t multiLine = 0;
    std::int32_t scrollBars = 0;
    std::int32_t alignment = 0;
    std::int32_t inputMode = 0; // 1 read-only, 2 password
    std::uint16_t passwordChar = '*';
    std::int32_t caseConversion = 0;
    std::int32_t spinMode = 0;
    std::int32_t spinMinimum = 0;
    std::int32_t spinMaximum = 100;
    std::int32_t selectionStart = 0;
    std::int32_t selectionLength = 0;
    std::string dataSource;
    std::string dataColumn;

    static base::RecordError read(base::ByteView record, EditBoxSettings& out);
    base::Bytes write() const;
    base::Value get(int index) const; // kSelectedText is the widget's business
    void set(int index, const base::Value& v);

    bool readOnly() const { return inputMode == 1; }

    bool operator==(const EditBoxSettings&) const = default;
};

} // namespace cover::core
