/*
 * Converts edit-box settings between their versioned record and their fields, and maps property
 * indexes 8 to 28 onto those fields. read accepts both record versions and takes the data-source
 * and data-column names only from version 2 on. write always emits kVersion with both names, so
 * reading a version-1 record and writing it again upgrades it. Index 26 appears in neither get nor
 * set, so it gives an empty value and setting it does nothing here.
 */
#include "editbox_settings.h"

namespace cover::core {

base::RecordError EditBoxSettings::read(base::ByteView record, EditBoxSettings& out)
{
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t version, EditBoxSettings& s) {
        // The u16 password character sits between the i32 fields, so the reader calls must keep
        // this exact sequence of widths. A version-1 record ends after the content, and the names
        // are not read from it.
        const bool ok = r.i32(s.borderStyle) && r.u32(s.textColour) && r.u32(s.background) && r.i32(s.hideSelection)
            && r.i32(s.maxLength) && r.i32(s.multiLine) && r.i32(s.scrollBars) && r.i32(s.alignment)
            && r.i32(s.inputMode) && r.u16(s.passwordChar) && r.i32(s.caseConversion) && r.i32(s.spinMode)
            && r.i32(s.spinMinimum) && r.i32(s.spinMaximum) && r.i32(s.selectionStart) && r.i32(s.selectionLength)
            && base::readCountedBytes(r, s.font) && base::readCountedText(r, s.content);
        // The two names came with version 2.
        return ok
            && (version < 2 || (base::readCountedText(r, s.dataSource) && base::readCountedText(r, s.dataColumn)));
    });
}

base::Bytes EditBoxSettings::write() const
{
    base::ByteWriter w;
    w.u32(kVersion);
    w.i32(borderStyle);
    w.u32(textColour);
    w.u32(background);
    // This loop, the u16 and the second loop reproduce read's sequence of widths field for field.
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

base::Value EditBoxSettings::get(int index) const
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
    // Only the low byte of the stored character is returned, as a one-byte text; 0x002A gives "*".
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

void EditBoxSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kContent: content = base::asText(v); break;
    // The border style is pulled back into 0..5. Below, scroll bars are pulled back into 0..3, and
    // alignment, case conversion and spin mode into 0..2. The other integers are kept as given.
    case kBorderStyle: borderStyle = base::clampChoice(base::asInt(v), 0, 5); break;
    case kTextColour: textColour = base::asColour(v); break;
    case kBackground: background = base::asColour(v); break;
    case kFont: font = base::asBytesValue(v); break;
    case kHideSelection: hideSelection = base::asInt(v); break;
    // Stored without clamping, negatives included.
    case kMaxLength: maxLength = base::asInt(v); break;
    case kMultiLine: multiLine = base::asInt(v); break;
    case kScrollBars: scrollBars = base::clampChoice(base::asInt(v), 0, 3); break;
    case kAlignment: alignment = base::clampChoice(base::asInt(v), 0, 2); break;
    case kInputMode: inputMode = base::asInt(v); break;
    case kPasswordChar: {
        const std::string t = base::asText(v);
        // Only the first byte of the text is kept. It is read as unsigned, so bytes above 0x7F
        // don't turn negative. "#x" stores 0x23, and an empty text stores 0.
        passwordChar = t.empty() ? 0 : static_cast<std::uint8_t>(t[0]);
        break;
    }
    case kCaseConversion: caseConversion = base::clampChoice(base::asInt(v), 0, 2); break;
    case kSpinMode: spinMode = base::clampChoice(base::asInt(v), 0, 2); break;
    case kSpinMinimum: spinMinimum = base::asInt(v); break;
    case kSpinMaximum: spinMaximum = base::asInt(v); break;
    case kSelectionStart: selectionStart = base::asInt(v); break;
    case kSelectionLength: selectionLength = base::asInt(v); break;
    case kDataSource: dataSource = base::asText(v); break;
    case kDataColumn: dataColumn = base::asText(v); break;
    default: break;
    }
}

} // namespace cover::core
