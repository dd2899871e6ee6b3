// The stored layout's package: round trip and refusal of damaged data.
#include "app/core/layout.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace base;
using namespace app::core;

namespace {

StoredLayout smallLayout()
{
    // The window comes first. The box lists the label as its child, and the label names the box as
    // its parent, so the link is recorded on both sides.
    StoredLayout l;
    LayoutEntry w;
    w.id = 0x06010000;
    w.kind = kind::Window;
    w.width = 819;
    w.height = 868;
    w.pointer = {0, 0, 0, 0};
    w.flags = flag::Visible;
    w.bindings = {{0, handler::Created}};
    w.settings = {6, 0, 0, 0};
    LayoutEntry box;
    box.id = 0x16010021;
    box.kind = kind::PicBox;
    box.name = "box";
    box.pointer = {0, 0, 0, 0};
    box.children = {0x16010026};
    LayoutEntry label;
    label.id = 0x16010026;
    label.kind = kind::TransLabel;
    label.name = "label";
    label.parent = 0x16010021;
    // A negative position checks that signed coordinates survive the round trip.
    label.left = -5;
    label.tag = "t";
    label.pointer = {0, 0, 0, 0};
    l.entries = {w, box, label};
    return l;
}

} // namespace

TEST(StoredLayout, RoundTrips)
{
    const StoredLayout l = smallLayout();
    // The layout is written and then parsed back, and on failure the error's name is printed.
    const auto parsed = parseStoredLayout(writeStoredLayout(l));
    ASSERT_TRUE(parsed.layout) << toString(parsed.error);
    EXPECT_EQ(parsed.layout->entries, l.entries);
    // smallLayout never sets id, yet the parsed layout is expected to carry kStoredLayoutId.
    EXPECT_EQ(parsed.layout->id, kStoredLayoutId);
}

TEST(StoredLayout, EntryCommonPartIs36BytesAfterTheTagWithoutBindingsAnd44WithOne)
{
    LayoutEntry e = smallLayout().entries[1];
    e.children.clear();
    // The sum covers the bytes up to the tag for this entry. The name counts with its terminating
    // zero, and the children are cleared so no child ids add to the size.
    const std::size_t before = 24 + e.name.size() + 1 + 1 + 32 + 4 + 4 + 1;
    EXPECT_EQ(writeEntry(e).size(), before + 36);
    e.bindings = {{0, handler::Compose}};
    // A single binding grows the part after the tag from 36 to 44 bytes, so one binding takes 8
    // bytes.
    EXPECT_EQ(writeEntry(e).size(), before + 44);
}

TEST(StoredLayout, RefusesDamagedData)
{
    const Bytes good = writeStoredLayout(smallLayout());
    // Every strict prefix of a valid layout must be refused, including the empty one.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(parseStoredLayout(part).layout) << "have the layout cut at " << cut << ", want it refused";
    }
    Bytes trailing = good;
    trailing.push_back(0);
    // One extra byte after an otherwise valid layout gives TrailingBytes, not success.
    EXPECT_EQ(parseStoredLayout(trailing).error, LayoutError::TrailingBytes);

    Bytes many = good;
    // Setting bytes 4 to 7 to 0xFF must give TooManyEntries, so a huge count there is refused
    // outright.
    many[4] = many[5] = many[6] = many[7] = 0xFF;
    EXPECT_EQ(parseStoredLayout(many).error, LayoutError::TooManyEntries);

    struct Case {
        const char* what;
        void (*damage)(StoredLayout&);
        LayoutError want;
    };
    // Each case damages one valid layout and expects the named error after writing and parsing. A
    // second window is reported as BadParent, not NoWindow. In the cycle case the label becomes a
    // PicBox so it may act as a parent, and then the box and the label point at each other.
    const Case cases[] = {
        {"duplicate id", [](StoredLayout& l) { l.entries[2].id = l.entries[1].id; }, LayoutError::DuplicateId},
        {"missing parent", [](StoredLayout& l) { l.entries[2].parent = 0x1234; }, LayoutError::BadParent},
        {"label as parent", [](StoredLayout& l) { l.entries[1].parent = l.entries[2].id; }, LayoutError::BadParent},
        {"first entry not a window", [](StoredLayout& l) { l.entries[0].kind = kind::PicBox; }, LayoutError::NoWindow},
        {"second window", [](StoredLayout& l) { l.entries[2].kind = kind::Window; }, LayoutError::BadParent},
        {"parent cycle",
         [](StoredLayout& l) {
             l.entries[2].kind = kind::PicBox;
             l.entries[1].parent = l.entries[2].id;
         },
         LayoutError::BadParent},
    };
    for (const auto& c : cases) {
        StoredLayout l = smallLayout();
        c.damage(l);
        // Each case starts from a fresh smallLayout, so damage never carries over between cases.
        EXPECT_EQ(parseStoredLayout(writeStoredLayout(l)).error, c.want) << c.what;
    }
}

TEST(StoredLayout, AbsurdCountsInsideAnEntryAreRefusedBeforeAllocating)
{
    LayoutEntry e = smallLayout().entries[1];
    Bytes body = writeEntry(e);
    // The child count sits right after parent; find it by writing a marker.
    e.parent = 0xA5A5A5A5;
    // The 0xA5 pattern in parent makes the field easy to find in the written bytes. The four bytes
    // after it are then overwritten with 0xFF.
    body = writeEntry(e);
    const std::uint8_t marker[] = {0xA5, 0xA5, 0xA5, 0xA5};
    const auto at = std::search(body.begin(), body.end(), std::begin(marker), std::end(marker)) - body.begin();
    ASSERT_LT(static_cast<std::size_t>(at), body.size());
    for (int i = 4; i < 8; ++i)
        body[static_cast<std::size_t>(at + i)] = 0xFF;
    LayoutEntry out;
    // parseEntry must reject the entry rather than try to allocate for that count.
    EXPECT_FALSE(parseEntry(body, out));
}
