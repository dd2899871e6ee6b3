#include "translabel_settings.h"

namespace core {

RecordError TransLabelSettings::read(ByteView record, TransLabelSettings& out)
{
    return readRecord(record, out, [](ByteReader& r, std::uint32_t, TransLabelSettings& s) {
        return r.i32(s.textEffect) && r.u32(s.textColour) && r.i32(s.hAlign) && r.i32(s.vAlign) && r.i32(s.wordWrap)
            && readCountedBytes(r, s.font) && readCountedText(r, s.caption);
    });
}

Bytes TransLabelSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    w.i32(textEffect);
    w.u32(textColour);
    w.i32(hAlign);
    w.i32(vAlign);
    w.i32(wordWrap);
    w.counted(font);
    w.counted(caption);
    return w.take();
}

Value TransLabelSettings::get(int index) const
{
    switch (index) {
    case 8: return caption;
    case 9: return textEffect;
    case 10: return font;
    case 11: return textColour;
    case 12: return hAlign;
    case 13: return wordWrap;
    case 14: return vAlign;
    default: return {};
    }
}

void TransLabelSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: caption = asText(v); break;
    case 9: textEffect = clampChoice(asInt(v), 0, 3); break;
    case 10: font = asBytesValue(v); break;
    case 11: textColour = asColour(v); break;
    case 12: hAlign = clampChoice(asInt(v), 0, 2); break;
    case 13: wordWrap = asInt(v); break;
    case 14: vAlign = clampChoice(asInt(v), 0, 2); break;
    default: break;
    }
}

} // namespace core
