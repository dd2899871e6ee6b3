#include "editbox_settings.h"

namespace core {

RecordError EditBoxSettings::read(ByteView record, EditBoxSettings& out)
{
    return readRecord(record, out, [](ByteReader& r, std::uint32_t version, EditBoxSettings& s) {
        const bool ok = r.i32(s.borderStyle) && r.u32(s.textColour) && r.u32(s.background) && r.i32(s.hideSelection)
            && r.i32(s.maxLength) && r.i32(s.multiLine) && r.i32(s.scrollBars) && r.i32(s.alignment)
            && r.i32(s.inputMode) && r.u16(s.passwordChar) && r.i32(s.caseConversion) && r.i32(s.spinMode)
            && r.i32(s.spinMinimum) && r.i32(s.spinMaximum) && r.i32(s.selectionStart) && r.i32(s.selectionLength)
            && readCountedBytes(r, s.font) && readCountedText(r, s.content);
        // The two names came with version 2.
        return ok && (version < 2 || (readCountedText(r, s.dataSource) && readCountedText(r, s.dataColumn)));
    });
}

Bytes EditBoxSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    w.i32(borderStyle);
    w.u32(textColour);
    w.u32(background);
    for (std::int32_t v : {hideSelection, maxLength, multiLine, scrollBars, alignment, inputMode})
        w.i32(v);
    w.u16(passwordChar);
    for (std::int32_t v : {caseConversion, spinMode, spinMinimum, spinMaximum, selectionStart, selectionLength})
        w.i32(v);
    w.counted(font);
    w.counted(content);
    w.counted(dataSource);
    w.counted(dataColumn);
    return w.take();
}

Value EditBoxSettings::get(int index) const
{
    switch (index) {
    case 8: return content;
    case 9: return borderStyle;
    case 10: return textColour;
    case 11: return background;
    case 12: return font;
    case 13: return hideSelection;
    case 14: return maxLength;
    case 15: return multiLine;
    case 16: return scrollBars;
    case 17: return alignment;
    case 18: return inputMode;
    case 19: return std::string(1, static_cast<char>(passwordChar & 0xFF));
    case 20: return caseConversion;
    case 21: return spinMode;
    case 22: return spinMinimum;
    case 23: return spinMaximum;
    case 24: return selectionStart;
    case 25: return selectionLength;
    case 27: return dataSource;
    case 28: return dataColumn;
    default: return {};
    }
}

void EditBoxSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: content = asText(v); break;
    case 9: borderStyle = clampChoice(asInt(v), 0, 5); break;
    case 10: textColour = asColour(v); break;
    case 11: background = asColour(v); break;
    case 12: font = asBytesValue(v); break;
    case 13: hideSelection = asInt(v); break;
    case 14: maxLength = asInt(v); break;
    case 15: multiLine = asInt(v); break;
    case 16: scrollBars = clampChoice(asInt(v), 0, 3); break;
    case 17: alignment = clampChoice(asInt(v), 0, 2); break;
    case 18: inputMode = asInt(v); break;
    case 19: {
        const std::string t = asText(v);
        passwordChar = t.empty() ? 0 : static_cast<std::uint8_t>(t[0]);
        break;
    }
    case 20: caseConversion = clampChoice(asInt(v), 0, 2); break;
    case 21: spinMode = clampChoice(asInt(v), 0, 2); break;
    case 22: spinMinimum = asInt(v); break;
    case 23: spinMaximum = asInt(v); break;
    case 24: selectionStart = asInt(v); break;
    case 25: selectionLength = asInt(v); break;
    case 27: dataSource = asText(v); break;
    case 28: dataColumn = asText(v); break;
    default: break;
    }
}

} // namespace core
