#include "picbox_settings.h"

namespace core {

RecordError PicBoxSettings::read(ByteView record, PicBoxSettings& out)
{
    out = PicBoxSettings{};
    if (record.empty())
        return RecordError::None;
    ByteReader r(record);
    std::uint32_t version, border, mode, play;
    if (!r.u32(version))
        return RecordError::Truncated;
    if (version > kVersion)
        return RecordError::VersionTooHigh;
    PicBoxSettings s;
    if (!r.u32(border) || !r.u32(s.background) || !r.u32(mode) || !r.u32(play) || !readCountedBytes(r, s.picture))
        return RecordError::Truncated;
    if (version >= 2 && !(readCountedText(r, s.dataSource) && readCountedText(r, s.dataColumn)))
        return RecordError::Truncated;
    s.borderStyle = static_cast<std::int32_t>(border);
    s.displayMode = static_cast<std::int32_t>(mode);
    s.playAnimation = play == 1;
    out = std::move(s);
    return RecordError::None;
}

Bytes PicBoxSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    w.i32(borderStyle);
    w.u32(background);
    w.i32(displayMode);
    w.u32(playAnimation ? 1 : 0);
    w.counted(picture);
    w.counted(dataSource);
    w.counted(dataColumn);
    return w.take();
}

Value PicBoxSettings::get(int index) const
{
    switch (index) {
    case 8: return borderStyle;
    case 9: return background;
    case 10: return picture;
    case 11: return displayMode;
    case 12: return std::int32_t{playAnimation ? 1 : 0};
    case 13: return dataSource;
    case 14: return dataColumn;
    default: return {};
    }
}

void PicBoxSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: borderStyle = clampChoice(asInt(v), 0, 5); break;
    case 9: background = asColour(v); break;
    case 10: picture = asBytesValue(v); break;
    case 11: displayMode = clampChoice(asInt(v), 0, 2); break;
    case 12: playAnimation = asInt(v) != 0; break;
    case 13: dataSource = asText(v); break;
    case 14: dataColumn = asText(v); break;
    default: break;
    }
}

} // namespace core
