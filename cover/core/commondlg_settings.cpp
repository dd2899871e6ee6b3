#include "commondlg_settings.h"

#include <algorithm>

namespace core {

RecordError CommonDlgSettings::read(ByteView record, CommonDlgSettings& out)
{
    return readRecord(record, out, [](ByteReader& r, std::uint32_t, CommonDlgSettings& s) {
        bool ok = r.i32(s.dialogType) && r.i32(s.filterIndex);
        for (std::int32_t* f :
            {&s.createPrompt, &s.fileMustExist, &s.overwritePrompt, &s.pathMustExist, &s.keepCurrentFolder})
            ok = ok && r.i32(*f);
        ok = ok && r.u32(s.fontColour);
        for (std::int32_t* f : {&s.bold, &s.italic, &s.strikeOut, &s.underline})
            ok = ok && r.i32(*f);
        ok = ok && r.i32(s.fontSize) && r.i32(s.helpCommand) && r.i32(s.helpContext);
        for (std::string* t :
            {&s.title, &s.fileName, &s.filter, &s.defaultExtension, &s.initialFolder, &s.fontName, &s.helpFile})
            ok = ok && readCountedText(r, *t);
        return ok;
    });
}

Bytes CommonDlgSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    for (std::int32_t v : {dialogType, filterIndex, createPrompt, fileMustExist, overwritePrompt, pathMustExist,
             keepCurrentFolder})
        w.i32(v);
    w.u32(fontColour);
    for (std::int32_t v : {bold, italic, strikeOut, underline, fontSize, helpCommand, helpContext})
        w.i32(v);
    for (const std::string* t : {&title, &fileName, &filter, &defaultExtension, &initialFolder, &fontName, &helpFile})
        w.counted(*t);
    return w.take();
}

Value CommonDlgSettings::get(int index) const
{
    switch (index) {
    case 8: return dialogType;
    case 9: return title;
    case 10: return fileName;
    case 11: return filter;
    case 12: return filterIndex;
    case 13: return defaultExtension;
    case 14: return initialFolder;
    case 15: return createPrompt;
    case 16: return fileMustExist;
    case 17: return overwritePrompt;
    case 18: return pathMustExist;
    case 19: return keepCurrentFolder;
    case 20: return fontColour;
    case 21: return bold;
    case 22: return italic;
    case 23: return strikeOut;
    case 24: return underline;
    case 25: return fontName;
    case 26: return fontSize;
    case 27: return helpFile;
    case 28: return helpCommand;
    case 29: return helpContext;
    default: return {};
    }
}

void CommonDlgSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: dialogType = clampChoice(asInt(v), 0, 3); break;
    case 9: title = asText(v); break;
    case 10: fileName = asText(v); break;
    case 11: filter = asText(v); break;
    case 12: filterIndex = std::max(0, asInt(v)); break;
    case 13: defaultExtension = asText(v); break;
    case 14: initialFolder = asText(v); break;
    case 15: createPrompt = asInt(v); break;
    case 16: fileMustExist = asInt(v); break;
    case 17: overwritePrompt = asInt(v); break;
    case 18: pathMustExist = asInt(v); break;
    case 19: keepCurrentFolder = asInt(v); break;
    case 20: fontColour = asColour(v); break;
    case 21: bold = asInt(v); break;
    case 22: italic = asInt(v); break;
    case 23: strikeOut = asInt(v); break;
    case 24: underline = asInt(v); break;
    case 25: fontName = asText(v); break;
    case 26: fontSize = std::max(0, asInt(v)); break;
    case 27: helpFile = asText(v); break;
    case 28: helpCommand = clampChoice(asInt(v), 0, 5); break;
    case 29: helpContext = asInt(v); break;
    default: break;
    }
}

} // namespace core
