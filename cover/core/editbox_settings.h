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

#include "app/core/bytes.h"
#include "app/core/record.h"
#include "app/core/value.h"

namespace core {

struct EditBoxSettings {
    static constexpr std::uint32_t kVersion = 2;

    std::string content; // 8, GBK, line breaks as CR LF
    std::int32_t borderStyle = 1; // 9
    Colour textColour = 0x000000; // 10
    Colour background = 0xFFFFFF; // 11
    Bytes font; // 12
    std::int32_t hideSelection = 1; // 13
    std::int32_t maxLength = 0; // 14, 0: no limit of the box's own
    std::int32_t multiLine = 0; // 15
    std::int32_t scrollBars = 0; // 16
    std::int32_t alignment = 0; // 17
    std::int32_t inputMode = 0; // 18, 1 read-only, 2 password
    std::uint16_t passwordChar = '*'; // 19
    std::int32_t caseConversion = 0; // 20
    std::int32_t spinMode = 0; // 21
    std::int32_t spinMinimum = 0; // 22
    std::int32_t spinMaximum = 100; // 23
    std::int32_t selectionStart = 0; // 24
    std::int32_t selectionLength = 0; // 25
    std::string dataSource; // 27
    std::string dataColumn; // 28

    static RecordError read(ByteView record, EditBoxSettings& out);
    Bytes write() const;
    Value get(int index) const; // 26 is the widget's business
    void set(int index, const Value& v);

    bool readOnly() const { return inputMode == 1; }

    bool operator==(const EditBoxSettings&) const = default;
};

} // namespace core
