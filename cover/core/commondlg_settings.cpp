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
    case kDialogType: return dialogType;
    case kTitle: return title;
    case kFileName: return fileName;
    case kFilter: return filter;
    case kFilterIndex: return filterIndex;
    case kDefaultExtension: return defaultExtension;
    case kInitialFolder: return initialFolder;
    case kCreatePrompt: return createPrompt;
    case kFileMustExist: return fileMustExist;
    case kOverwritePrompt: return overwritePrompt;
    case kPathMustExist: return pathMustExist;
    case kKeepCurrentFolder: return keepCurrentFolder;
    case kFontColour: return fontColour;
    case kBold: return bold;
    case kItalic: return italic;
    case kStrikeOut: return strikeOut;
    case kUnderline: return underline;
    case kFontName: return fontName;
    case kFontSize: return fontSize;
    case kHelpFile: return helpFile;
    case kHelpCommand: return helpCommand;
    case kHelpContext: return helpContext;
    default: return {};
    }
}

void CommonDlgSettings::set(int index, const Value& v)
{
    switch (index) {
    case kDialogType: dialogType = clampChoice(asInt(v), 0, 3); break;
    case kTitle: title = asText(v); break;
    case kFileName: fileName = asText(v); break;
    case kFilter: filter = asText(v); break;
    case kFilterIndex: filterIndex = std::max(0, asInt(v)); break;
    case kDefaultExtension: defaultExtension = asText(v); break;
    case kInitialFolder: initialFolder = asText(v); break;
    case kCreatePrompt: createPrompt = asInt(v); break;
    case kFileMustExist: fileMustExist = asInt(v); break;
    case kOverwritePrompt: overwritePrompt = asInt(v); break;
    case kPathMustExist: pathMustExist = asInt(v); break;
    case kKeepCurrentFolder: keepCurrentFolder = asInt(v); break;
    case kFontColour: fontColour = asColour(v); break;
    case kBold: bold = asInt(v); break;
    case kItalic: italic = asInt(v); break;
    case kStrikeOut: strikeOut = asInt(v); break;
    case kUnderline: underline = asInt(v); break;
    case kFontName: fontName = asText(v); break;
    case kFontSize: fontSize = std::max(0, asInt(v)); break;
    case kHelpFile: helpFile = asText(v); break;
    case kHelpCommand: helpCommand = clampChoice(asInt(v), 0, 5); break;
    case kHelpContext: helpContext = asInt(v); break;
    default: break;
    }
}

} // namespace core
