// Settings of the `PicBox` kind (indexes 8 to 14) and their record.
//
// Record, version 2, little-endian:
//   u32 version, u32 border style, u32 background, u32 display mode,
//   u32 play animation (1 true, else false), i32 P + P picture bytes,
//   [v2] i32 S + data source (GBK), i32 C + data column (GBK).
// A count of 0 or less means empty and no bytes follow.
#pragma once

#include "app/core/bytes.h"
#include "app/core/record.h"
#include "app/core/value.h"

namespace core {

struct PicBoxSettings {
    static constexpr std::uint32_t kVersion = 2;

    std::int32_t borderStyle = 0; // 8, 0..5
    Colour background = kButtonFace; // 9
    Bytes picture; // 10
    std::int32_t displayMode = 0; // 11, 0..2
    bool playAnimation = true; // 12
    std::string dataSource; // 13
    std::string dataColumn; // 14

    static RecordError read(ByteView record, PicBoxSettings& out);
    Bytes write() const;
    Value get(int index) const;
    void set(int index, const Value& v); // clamps border style and display mode

    bool operator==(const PicBoxSettings&) const = default;
};

} // namespace core
