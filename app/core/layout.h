// The stored layout: the data the main window and its controls are built from.
//
// Package (little-endian):
//   u32 layout id (0x52010001)
//   u32 N, the number of entries (at most kMaxEntries)
//   N x u32 entry ids, in entry order
//   N x { u32 length, length bytes of entry }
//
// Entry, common part:
//   0  u32 kind code          4  u32 event source      8  16 reserved bytes
//   24 name\0 (GBK)           comment\0 (GBK)
//   A: u32 reserved, 4 x i32 left top width height, u32 reserved, u32 parent,
//      u32 C, C x u32 child ids, u32 P, P bytes mouse pointer, tag\0 (GBK)
//   T: u32 reserved, u32 flags (bit0 visible, bit1 disabled, bit2 tab stop),
//      i32 tab order, u32 N, N x { i32 event, u32 handler }, 20 reserved bytes
//   then the kind's settings record, up to the end of the entry.
//
// Handler references: 1 created handler, 2 compose, 3 illustration loading;
// 0xFFFFFFFF means no handler.
#pragma once

#include "base/bytes.h"
#include "base/kind_codes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace app::core {

namespace handler {
inline constexpr std::uint32_t None = 0xFFFFFFFFu;
inline constexpr std::uint32_t Created = 1;
inline constexpr std::uint32_t Compose = 2;
inline constexpr std::uint32_t LoadIllustration = 3;
} // namespace handler

inline constexpr std::uint32_t kStoredLayoutId = 0x52010001;
inline constexpr std::uint32_t kMaxEntries = 4096;

namespace flag {
inline constexpr std::uint32_t Visible = 1u << 0;
inline constexpr std::uint32_t Disabled = 1u << 1;
inline constexpr std::uint32_t TabStop = 1u << 2;
} // namespace flag

struct EventBinding {
    std::int32_t event = 0;
    std::uint32_t handler = handler::None;
    bool operator==(const EventBinding&) const = default;
};

struct LayoutEntry {
    std::uint32_t id = 0;
    std::uint32_t kind = 0;
    std::uint32_t eventSource = 0;
    std::string name; // GBK
    std::string comment; // GBK
    std::int32_t left = 0, top = 0, width = 0, height = 0;
    std::uint32_t parent = 0; // 0: the main window
    std::vector<std::uint32_t> children;
    base::Bytes pointer; // a u32 pointer choice as stored
    std::string tag; // GBK
    std::uint32_t flags = 0;
    std::int32_t tabOrder = 0;
    std::vector<EventBinding> bindings;
    base::Bytes settings; // the kind's settings record, possibly empty

    bool visible() const { return flags & flag::Visible; }
    bool disabled() const { return flags & flag::Disabled; }
    bool tabStop() const { return flags & flag::TabStop; }
    std::int32_t pointerChoice() const;

    bool operator==(const LayoutEntry&) const = default;
};

struct StoredLayout {
    std::uint32_t id = kStoredLayoutId;
    std::vector<LayoutEntry> entries;

    const LayoutEntry* find(std::uint32_t entryId) const;
    int indexOf(std::uint32_t entryId) const; // -1 when absent
};

enum class LayoutError {
    None,
    Truncated, // a field or an entry runs past the end of the data
    TooManyEntries,
    TrailingBytes, // bytes after the last entry
    EntryTooShort, // an entry ends inside its common part
    DuplicateId,
    NoWindow, // entry 0 is not a window
    BadParent, // a parent that is missing, not a container, or a cycle
};

const char* toString(LayoutError e);

struct LayoutParse {
    std::optional<StoredLayout> layout;
    LayoutError error = LayoutError::None;
};

// Parses and validates; on success every parent exists and is the main window
// or a picture box, and entry 0 is the main window.
LayoutParse parseStoredLayout(base::ByteView data);
base::Bytes writeStoredLayout(const StoredLayout& layout);

// One entry alone (the common part and the settings record), as stored
// between its length prefix.
bool parseEntry(base::ByteView data, LayoutEntry& out);
base::Bytes writeEntry(const LayoutEntry& e);

} // namespace app::core
