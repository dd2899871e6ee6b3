/*
 * Reads and writes the stored layout package and its entries in the byte layout that the header
 * describes, then validates the parsed tree. parseStoredLayout reads the header and the id table,
 * hands each length-prefixed body to parseEntry, rejects leftover bytes and runs validate. Any
 * failure returns only the error, with no layout. writeStoredLayout and writeEntry produce the
 * same shapes but write zeros in every reserved field, so reserved bytes read from data are not
 * kept. find and indexOf are linear scans by entry id, returning the first match.
 */
#include "layout.h"

#include <algorithm>
#include <unordered_map>

namespace app::core {

std::int32_t LayoutEntry::pointerChoice() const
{
    // A pointer shorter than four bytes reads as choice 0. A longer one uses only its first four
    // bytes.
    if (pointer.size() < 4)
        return 0;
    base::ByteReader r(pointer);
    std::int32_t v = 0;
    r.i32(v);
    return v;
}

const LayoutEntry* StoredLayout::find(std::uint32_t entryId) const
{
    const int i = indexOf(entryId);
    return i < 0 ? nullptr : &entries[static_cast<std::size_t>(i)];
}

int StoredLayout::indexOf(std::uint32_t entryId) const
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].id == entryId)
            return static_cast<int>(i);
    return -1;
}

const char* toString(LayoutError e)
{
    switch (e) {
    case LayoutError::None: return "none";
    case LayoutError::Truncated: return "truncated";
    case LayoutError::TooManyEntries: return "too many entries";
    case LayoutError::TrailingBytes: return "trailing bytes";
    case LayoutError::EntryTooShort: return "entry too short";
    case LayoutError::DuplicateId: return "duplicate id";
    case LayoutError::NoWindow: return "no window";
    case LayoutError::BadParent: return "bad parent";
    }
    return "?";
}

bool parseEntry(base::ByteView data, LayoutEntry& e)
{
    base::ByteReader r(data);
    std::uint32_t reserved;
    // The 16 reserved bytes after the event source are skipped, not kept.
    if (!r.u32(e.kind) || !r.u32(e.eventSource) || !r.skip(16))
        return false;
    if (!r.cstring(e.name) || !r.cstring(e.comment))
        return false;
    if (!r.u32(reserved) || !r.i32(e.left) || !r.i32(e.top) || !r.i32(e.width) || !r.i32(e.height))
        return false;
    std::uint32_t childCount;
    if (!r.u32(reserved) || !r.u32(e.parent) || !r.u32(childCount))
        return false;
    // Each child id takes four bytes, so the count is bounded by the data.
    if (childCount > r.remaining() / 4)
        return false;
    // The child reads below go unchecked because the count check above guarantees four bytes for
    // each child.
    e.children.resize(childCount);
    for (auto& c : e.children)
        r.u32(c);
    std::uint32_t pointerSize;
    base::ByteView pointer;
    if (!r.u32(pointerSize) || !r.take(pointerSize, pointer))
        return false;
    e.pointer.assign(pointer.begin(), pointer.end());
    if (!r.cstring(e.tag))
        return false;
    std::uint32_t bindingCount;
    if (!r.u32(reserved) || !r.u32(e.flags) || !r.i32(e.tabOrder) || !r.u32(bindingCount))
        return false;
    // Each binding is an i32 and a u32, eight bytes, so this bound keeps the unchecked reads below
    // in range. For example, 20 bytes left allow at most 2 bindings.
    if (bindingCount > r.remaining() / 8)
        return false;
    e.bindings.resize(bindingCount);
    for (auto& b : e.bindings) {
        r.i32(b.event);
        r.u32(b.handler);
    }
    if (!r.skip(20))
        return false;
    // After the 20 reserved bytes, everything left in the entry is the settings record, which may
    // be empty.
    const base::ByteView settings = r.rest();
    e.settings.assign(settings.begin(), settings.end());
    return true;
}

base::Bytes writeEntry(const LayoutEntry& e)
{
    base::ByteWriter w;
    w.u32(e.kind);
    w.u32(e.eventSource);
    // Four zero words fill the 16 reserved bytes that parseEntry skips.
    for (int i = 0; i < 4; ++i)
        w.u32(0);
    w.cstring(e.name);
    w.cstring(e.comment);
    w.u32(0);
    w.i32(e.left);
    w.i32(e.top);
    w.i32(e.width);
    w.i32(e.height);
    w.u32(0);
    w.u32(e.parent);
    w.u32(static_cast<std::uint32_t>(e.children.size()));
    for (auto c : e.children)
        w.u32(c);
    // Paired with the size-then-bytes read of the pointer in parseEntry.
    w.counted(e.pointer);
    w.cstring(e.tag);
    w.u32(0);
    w.u32(e.flags);
    w.i32(e.tabOrder);
    w.u32(static_cast<std::uint32_t>(e.bindings.size()));
    for (const auto& b : e.bindings) {
        w.i32(b.event);
        w.u32(b.handler);
    }
    // Five zero words fill the 20 reserved bytes before the settings record.
    for (int i = 0; i < 5; ++i)
        w.u32(0);
    w.bytes(e.settings);
    return w.take();
}

namespace {

bool isContainer(std::uint32_t kindCode)
{
    // Only the main window and picture boxes may parent other entries.
    return kindCode == base::kind::Window || kindCode == base::kind::PicBox;
}

LayoutError validate(const StoredLayout& layout)
{
    const auto& entries = layout.entries;
    // An empty layout, or one whose first entry is not a window, fails before any other check.
    if (entries.empty() || entries[0].kind != base::kind::Window)
        return LayoutError::NoWindow;
    std::unordered_map<std::uint32_t, std::size_t> index;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!index.emplace(entries[i].id, i).second)
            return LayoutError::DuplicateId;
    // Every parent chain must reach the main window through containers. Each
    // entry is settled once, so the check stays linear however the chains
    // run: 0 unknown, 1 on the chain being walked, 2 reaches the window.
    std::vector<std::uint8_t> state(entries.size(), 0);
    state[0] = 2;
    std::vector<std::size_t> chain;
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].kind == base::kind::Window)
            return LayoutError::BadParent; // only entry 0 may be a window
        chain.clear();
        std::size_t at = i;
        while (state[at] != 2) {
            if (state[at] == 1)
                return LayoutError::BadParent; // a cycle
            state[at] = 1;
            chain.push_back(at);
            const std::uint32_t parent = entries[at].parent;
            // Parent 0 means the main window, and entry 0 is already settled. For example, entry 3
            // whose parent is entry 1, whose parent is 0, builds the chain [3, 1]. Reaching 0 then
            // ends the walk, and both entries are marked as reaching the window.
            if (parent == 0) {
                at = 0;
                continue;
            }
            const auto p = index.find(parent);
            // An unknown parent id, or a parent that is neither a window nor a picture box, fails
            // the whole layout.
            if (p == index.end() || !isContainer(entries[p->second].kind))
                return LayoutError::BadParent;
            at = p->second;
        }
        for (std::size_t c : chain)
            state[c] = 2;
    }
    return LayoutError::None;
}

} // namespace

LayoutParse parseStoredLayout(base::ByteView data)
{
    LayoutParse result;
    base::ByteReader r(data);
    StoredLayout layout;
    std::uint32_t count;
    if (!r.u32(layout.id) || !r.u32(count)) {
        result.error = LayoutError::Truncated;
        return result;
    }
    if (count > kMaxEntries) {
        result.error = LayoutError::TooManyEntries;
        return result;
    }
    // Each entry needs at least a four-byte id and a four-byte length. So 40 bytes after the
    // header admit at most 5 entries, which bounds the resize before anything is allocated.
    if (count > r.remaining() / 8) { // an id and a length at least per entry
        result.error = LayoutError::Truncated;
        return result;
    }
    layout.entries.resize(count);
    for (auto& e : layout.entries)
        r.u32(e.id);
    for (auto& e : layout.entries) {
        std::uint32_t length;
        base::ByteView body;
        if (!r.u32(length) || !r.take(length, body)) {
            result.error = LayoutError::Truncated;
            return result;
        }
        // The id comes from the table, not the body, and is kept across parseEntry.
        const std::uint32_t id = e.id;
        if (!parseEntry(body, e)) {
            result.error = LayoutError::EntryTooShort;
            return result;
        }
        e.id = id;
    }
    if (!r.atEnd()) {
        result.error = LayoutError::TrailingBytes;
        return result;
    }
    result.error = validate(layout);
    // The layout is moved into the result only when validation passes, so a failed parse never
    // carries a partial layout.
    if (result.error == LayoutError::None)
        result.layout = std::move(layout);
    return result;
}

base::Bytes writeStoredLayout(const StoredLayout& layout)
{
    base::ByteWriter w;
    w.u32(layout.id);
    w.u32(static_cast<std::uint32_t>(layout.entries.size()));
    for (const auto& e : layout.entries)
        w.u32(e.id);
    // Every body follows all the ids, each behind its own length, in the same entry order as the
    // id table.
    for (const auto& e : layout.entries)
        w.counted(writeEntry(e));
    return w.take();
}

} // namespace app::core
