/*
 * Reads and writes the TransLabel record and maps property indexes to its fields. read and write
 * take the fields in the same order, so a field added to one must go into the other at the same
 * place.
 */
#include "translabel_settings.h"

namespace cover::core {

base::RecordError TransLabelSettings::read(base::ByteView record, TransLabelSettings& out)
{
    // The version given to the lambda is not used, so every field is read whatever the version;
    // the && chain stops at the first field that fails to read.
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t, TransLabelSettings& s) {
        return r.i32(s.textEffect) && r.u32(s.textColour) && r.i32(s.hAlign) && r.i32(s.vAlign) && r.i32(s.wordWrap)
            && base::readCountedBytes(r, s.font) && base::readCountedText(r, s.caption);
    });
}

base::Bytes TransLabelSettings::write() const
{
    base::ByteWriter w;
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

base::Value TransLabelSettings::get(int index) const
{
    switch (index) {
    case kCaption: return caption;
    case kTextEffect: return textEffect;
    case kFont: return font;
    case kTextColour: return textColour;
    case kHAlign: return hAlign;
    case kWordWrap: return wordWrap;
    case kVAlign: return vAlign;
    // Indexes outside the seven properties give an empty Value here and are ignored by set.
    default: return {};
    }
}

void TransLabelSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kCaption: caption = base::asText(v); break;
    case kTextEffect: textEffect = base::clampChoice(base::asInt(v), 0, 3); break;
    case kFont: font = base::asBytesValue(v); break;
    case kTextColour: textColour = base::asColour(v); break;
    case kHAlign: hAlign = base::clampChoice(base::asInt(v), 0, 2); break;
    // Word wrap is stored as given, so a value other than 0 or 1 is written out and read back
    // unchanged.
    case kWordWrap: wordWrap = base::asInt(v); break;
    case kVAlign: vAlign = base::clampChoice(base::asInt(v), 0, 2); break;
    default: break;
    }
}

} // namespace cover::core
