/*
 * Converts picture-box settings between their versioned record and their fields, and maps property
 * indexes to those fields. The animation flag is a bool in memory but a 32-bit 0 or 1 in the
 * record and through get.
 */
#include "picbox_settings.h"

namespace cover::core {

base::RecordError PicBoxSettings::read(base::ByteView record, PicBoxSettings& out)
{
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t version, PicBoxSettings& s) {
        std::uint32_t play;
        if (!r.i32(s.borderStyle) || !r.u32(s.background) || !r.i32(s.displayMode) || !r.u32(play)
            || !base::readCountedBytes(r, s.picture))
            return false;
        // Only a stored 1 turns the animation on. A 2 or any other value reads as off, unlike set,
        // where any non-zero value turns it on.
        s.playAnimation = play == 1;
        // The two names came with version 2.
        return version < 2 || (base::readCountedText(r, s.dataSource) && base::readCountedText(r, s.dataColumn));
    });
}

base::Bytes PicBoxSettings::write() const
{
    base::ByteWriter w;
    w.u32(kVersion);
    w.i32(borderStyle);
    w.u32(background);
    w.i32(displayMode);
    // Written as 1 or 0, so a record read with a stored 2 is written back with 0.
    w.u32(playAnimation ? 1 : 0);
    w.counted(picture);
    // The two names are written whatever version was read, so a record without them gains them
    // here.
    w.counted(dataSource);
    w.counted(dataColumn);
    return w.take();
}

base::Value PicBoxSettings::get(int index) const
{
    switch (index) {
    case kBorderStyle: return borderStyle;
    case kBackground: return background;
    case kPicture: return picture;
    case kDisplayMode: return displayMode;
    case kPlayAnimation: return std::int32_t{playAnimation ? 1 : 0};
    case kDataSource: return dataSource;
    case kDataColumn: return dataColumn;
    default: return {};
    }
}

void PicBoxSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kBorderStyle: borderStyle = base::clampChoice(base::asInt(v), 0, 5); break;
    case kBackground: background = base::asColour(v); break;
    case kPicture: picture = base::asBytesValue(v); break;
    case kDisplayMode: displayMode = base::clampChoice(base::asInt(v), 0, 2); break;
    case kPlayAnimation: playAnimation = base::asInt(v) != 0; break;
    case kDataSource: dataSource = base::asText(v); break;
    case kDataColumn: dataColumn = base::asText(v); break;
    default: break;
    }
}

} // namespace cover::core
