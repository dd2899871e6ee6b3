/*
 * Turns an unpacked skin payload into checked SkinData and back. parsePayload reads the header,
 * walks the tagged sections and hands each known body to a reader that fills a Parsed record and
 * marks ids in its Seen sets. Only after every known id is present, the buffer is consumed and the
 * metrics pass their ranges is the result moved into `out`. writePayload emits the same layout in
 * a fixed order (name, colours, metrics, then one image section per id), and decodeSkin chains
 * unpack with parsePayload.
 */
#include "skin_payload.h"

#include <cstring>

namespace skin::core {

namespace {

using base::ByteReader;
using base::ByteWriter;

constexpr char kPayloadMagic[4] = {'S', 'K', 'N', 'P'};

// Packs the four characters low byte first, so the value equals a little-endian u32 read from
// those bytes; the fifth array slot only admits the literal's terminator.
std::uint32_t tag(const char (&t)[5])
{
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[0]))
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[1])) << 8
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[2])) << 16
        | static_cast<std::uint32_t>(static_cast<std::uint8_t>(t[3])) << 24;
}

const std::uint32_t kTagName = tag("NAME");
const std::uint32_t kTagColours = tag("COLR");
const std::uint32_t kTagMetrics = tag("METR");
const std::uint32_t kTagImage = tag("IMAG");

// Which ids have been seen, so that a duplicate or a missing one is refused.
template <std::size_t N>
struct Seen {
    std::array<bool, N> seen{};
    // False only for a repeated known id; ids at or above N pass unrecorded, which lets newer
    // skins carry extra entries.
    bool mark(std::size_t id)
    {
        if (id >= N)
            return true; // unknown id: skipped, not an error
        if (seen[id])
            return false;
        seen[id] = true;
        return true;
    }
    bool all() const
    {
        for (bool b : seen)
            if (!b)
                return false;
        return true;
    }
};

struct Parsed {
    SkinData skin;
    bool haveName = false;
    Seen<kColourCount> colours;
    Seen<kMetricCount> metrics;
    Seen<kImageCount> images;
};

bool readColours(ByteView body, Parsed& p)
{
    ByteReader r(body);
    std::uint16_t count = 0;
    // Demanding exactly count * 6 bytes after the count makes the unchecked reads in the loop
    // always succeed; 15 colours need 90 bytes, and a 91-byte body is refused.
    if (!r.u16(count) || r.remaining() != std::size_t{count} * 6)
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t id = 0;
        std::uint32_t argb = 0;
        r.u16(id);
        r.u32(argb);
        // Marking before storing refuses a duplicate before it can overwrite the first value.
        if (!p.colours.mark(id))
            return false;
        if (id < kColourCount)
            p.skin.colours[id] = argb;
    }
    return true;
}

bool readMetrics(ByteView body, Parsed& p)
{
    ByteReader r(body);
    std::uint16_t count = 0;
    // Same rule as the colours, with 4 bytes per entry.
    if (!r.u16(count) || r.remaining() != std::size_t{count} * 4)
        return false;
    for (std::uint16_t i = 0; i < count; ++i) {
        std::uint16_t id = 0, value = 0;
        r.u16(id);
        r.u16(value);
        if (!p.metrics.mark(id))
            return false;
        if (id < kMetricCount)
            p.skin.metrics[id] = static_cast<std::int16_t>(value);
    }
    return true;
}

bool readImage(ByteView body, Parsed& p)
{
    ByteReader r(body);
    std::uint16_t id = 0;
    NinePatch img;
    if (!r.u16(id) || !r.u16(img.width) || !r.u16(img.height) || !r.u8(img.left) || !r.u8(img.top) || !r.u8(img.right)
        || !r.u8(img.bottom) || !r.u8(img.flags))
        return false;
    if (img.width == 0 || img.height == 0 || img.width > kMaxImageSide || img.height > kMaxImageSide)
        return false;
    // The u8 margins add as int, so the sum cannot wrap: left 200 and right 100 on a 256-wide
    // image are refused.
    if (img.left + img.right > img.width || img.top + img.bottom > img.height)
        return false;
    // Both sides are at most 512, so this cannot overflow.
    const std::size_t bytes = std::size_t{img.width} * img.height * 4;
    // The rest of the body must hold exactly the pixels: 10x4 needs 160 bytes.
    if (r.remaining() != bytes)
        return false;
    // An image with an unknown id is still shape-checked before it is skipped.
    if (!p.images.mark(id))
        return false;
    if (id < kImageCount) {
        img.rgba.assign(r.rest().begin(), r.rest().end());
        p.skin.images[id] = std::move(img);
    }
    return true;
}

bool inRange(int v, int lo, int hi)
{
    return v >= lo && v <= hi;
}

} // namespace

bool metricsValid(const SkinData& s)
{
    using M = Metric;
    const int caption = s.metric(M::CaptionHeight);
    const int l = s.metric(M::BorderLeft), t = s.metric(M::BorderTop);
    const int r = s.metric(M::BorderRight), b = s.metric(M::BorderBottom);
    const int icon = s.metric(M::IconSize);
    // The caption height bounds the caption button height and the icon size; caption 20 allows an
    // icon of 0 or 12..20. With caption 34, top plus bottom may be at most 2.
    return inRange(caption, 18, 34) && inRange(l, 0, 3) && inRange(t, 0, 8) && inRange(r, 0, 3) && inRange(b, 0, 8)
        && l + r <= kMaxHorizontalBorder && caption + t + b <= kMaxVerticalChrome
        && inRange(s.metric(M::CaptionButtonWidth), 12, 48) && inRange(s.metric(M::CaptionButtonHeight), 10, caption)
        && inRange(s.metric(M::CaptionButtonSpacing), 0, 8) && inRange(s.metric(M::CaptionButtonRight), 0, 16)
        && inRange(s.metric(M::TitleAlignment), 0, 1) && inRange(s.metric(M::TitleBold), 0, 1)
        && inRange(s.metric(M::TitlePixelSize), 9, 20) && inRange(s.metric(M::TitleLeft), 0, 16)
        && (icon == 0 || inRange(icon, 12, std::min(24, caption))) && inRange(s.metric(M::EditFrameWidth), 1, 3)
        && inRange(s.metric(M::ButtonPressShift), 0, 2);
}

SkinError parsePayload(ByteView payload, SkinData& out)
{
    ByteReader r(payload);
    ByteView magic;
    std::uint16_t version = 0, sections = 0;
    if (!r.take(4, magic) || std::memcmp(magic.data(), kPayloadMagic, 4) != 0 || !r.u16(version)
        || version != kPayloadVersion || !r.u16(sections))
        return SkinError::BadPayload;

    Parsed p;
    // `take` refuses a length larger than what is left, so a section cannot reach past the
    // payload.
    for (std::uint16_t i = 0; i < sections; ++i) {
        std::uint32_t t = 0, length = 0;
        ByteView body;
        if (!r.u32(t) || !r.u32(length) || !r.take(length, body))
            return SkinError::BadPayload;
        bool ok = true;
        if (t == kTagName) {
            ok = !p.haveName;
            p.haveName = true;
            // The name is stored byte for byte; a second NAME section is refused. Unknown tags
            // leave ok true and are skipped.
            p.skin.name.assign(reinterpret_cast<const char*>(body.data()), body.size());
        } else if (t == kTagColours) {
            ok = readColours(body, p);
        } else if (t == kTagMetrics) {
            ok = readMetrics(body, p);
        } else if (t == kTagImage) {
            ok = readImage(body, p);
        }
        if (!ok)
            return SkinError::BadPayload;
    }
    // atEnd refuses bytes after the declared sections, and all() refuses a skin missing any known
    // id.
    if (!r.atEnd() || !p.colours.all() || !p.metrics.all() || !p.images.all())
        return SkinError::BadPayload;
    if (!metricsValid(p.skin))
        return SkinError::BadMetrics;
    out = std::move(p.skin);
    return SkinError::None;
}

Bytes writePayload(const SkinData& s)
{
    ByteWriter w;
    w.bytes(ByteView(reinterpret_cast<const std::uint8_t*>(kPayloadMagic), 4));
    w.u16(kPayloadVersion);
    // One name, one colour and one metric section, plus one section per image.
    w.u16(static_cast<std::uint16_t>(3 + kImageCount));

    // Each body is built first so that its length can precede it.
    auto section = [&w](std::uint32_t t, const Bytes& body) {
        w.u32(t);
        w.u32(static_cast<std::uint32_t>(body.size()));
        w.bytes(body);
    };
    section(kTagName, Bytes(s.name.begin(), s.name.end()));

    ByteWriter c;
    c.u16(static_cast<std::uint16_t>(kColourCount));
    for (std::size_t i = 0; i < kColourCount; ++i) {
        c.u16(static_cast<std::uint16_t>(i));
        c.u32(s.colours[i]);
    }
    section(kTagColours, c.data());

    ByteWriter m;
    m.u16(static_cast<std::uint16_t>(kMetricCount));
    for (std::size_t i = 0; i < kMetricCount; ++i) {
        m.u16(static_cast<std::uint16_t>(i));
        // The signed value is written as its 16-bit pattern, which the reader turns back into the
        // same number.
        m.u16(static_cast<std::uint16_t>(s.metrics[i]));
    }
    section(kTagMetrics, m.data());

    for (std::size_t i = 0; i < kImageCount; ++i) {
        const NinePatch& img = s.images[i];
        ByteWriter b;
        b.u16(static_cast<std::uint16_t>(i));
        b.u16(img.width);
        b.u16(img.height);
        b.u8(img.left);
        b.u8(img.top);
        b.u8(img.right);
        b.u8(img.bottom);
        b.u8(img.flags);
        b.bytes(img.rgba);
        section(kTagImage, b.data());
    }
    return w.take();
}

SkinError decodeSkin(ByteView file, SkinData& out)
{
    Bytes payload;
    // Container errors from unpack pass through unchanged, so callers can tell them from payload
    // errors.
    if (const SkinError e = unpack(file, payload); e != SkinError::None)
        return e;
    return parsePayload(payload, out);
}

} // namespace skin::core
