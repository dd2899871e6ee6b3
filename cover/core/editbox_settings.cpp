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
    case kContent: return content;
    case kBorderStyle: return borderStyle;
    case kTextColour: return textColour;
    case kBackground: return background;
    case kFont: return font;
    case kHideSelection: return hideSelection;
    case kMaxLength: return maxLength;
    case kMultiLine: return multiLine;
    case kScrollBars: return scrollBars;
    case kAlignment: return alignment;
    case kInputMode: return inputMode;
    case kPasswordChar: return std::string(1, static_cast<char>(passwordChar & 0xFF));
    case kCaseConversion: return caseConversion;
    case kSpinMode: return spinMode;
    case kSpinMinimum: return spinMinimum;
    case kSpinMaximum: return spinMaximum;
    case kSelectionStart: return selectionStart;
    case kSelectionLength: return selectionLength;
    case kDataSource: return dataSource;
    case kDataColumn: return dataColumn;
    default: return {};
    }
}

void EditBoxSettings::set(int index, const Value& v)
{
    switch (index) {
    case kContent: content = asText(v); break;
    case kBorderStyle: borderStyle = clampChoice(asInt(v), 0, 5); break;
    case kTextColour: textColour = asColour(v); break;
    case kBackground: background = asColour(v); break;
    case kFont: font = asBytesValue(v); break;
    case kHideSelection: hideSelection = asInt(v); break;
    case kMaxLength: maxLength = asInt(v); break;
    case kMultiLine: multiLine = asInt(v); break;
    case kScrollBars: scrollBars = clampChoice(asInt(v), 0, 3); break;
    case kAlignment: alignment = clampChoice(asInt(v), 0, 2); break;
    case kInputMode: inputMode = asInt(v); break;
    case kPasswordChar: {
        const std::string t = asText(v);
        passwordChar = t.empty() ? 0 : static_cast<std::uint8_t>(t[0]);
        break;
    }
    case kCaseConversion: caseConversion = clampChoice(asInt(v), 0, 2); break;
    case kSpinMode: spinMode = clampChoice(asInt(v), 0, 2); break;
    case kSpinMinimum: spinMinimum = asInt(v); break;
    case kSpinMaximum: spinMaximum = asInt(v); break;
    case kSelectionStart: selectionStart = asInt(v); break;
    case kSelectionLength: selectionLength = asInt(v); break;
    case kDataSource: dataSource = asText(v); break;
    case kDataColumn: dataColumn = asText(v); break;
    default: break;
    }
}

} // namespace core
