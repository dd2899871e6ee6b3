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
    case kCaption: return caption;
    case kTextEffect: return textEffect;
    case kFont: return font;
    case kTextColour: return textColour;
    case kHAlign: return hAlign;
    case kWordWrap: return wordWrap;
    case kVAlign: return vAlign;
    default: return {};
    }
}

void TransLabelSettings::set(int index, const Value& v)
{
    switch (index) {
    case kCaption: caption = asText(v); break;
    case kTextEffect: textEffect = clampChoice(asInt(v), 0, 3); break;
    case kFont: font = asBytesValue(v); break;
    case kTextColour: textColour = asColour(v); break;
    case kHAlign: hAlign = clampChoice(asInt(v), 0, 2); break;
    case kWordWrap: wordWrap = asInt(v); break;
    case kVAlign: vAlign = clampChoice(asInt(v), 0, 2); break;
    default: break;
    }
}

} // namespace core
