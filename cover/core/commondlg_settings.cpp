/*
 * Converts the common-dialog settings between their record and their fields, and maps property
 * indexes 8 to 29 onto those fields. read and write visit the fields in one shared order: seven
 * integers, the font colour, seven more integers, then seven counted texts. Changing that order in
 * one of them without the other makes written records unreadable. The range rules apply only in
 * set, so values that arrive from a record are kept as stored.
 */
#include "commondlg_settings.h"

#include <algorithm>

namespace cover::core {

base::RecordError CommonDlgSettings::read(base::ByteView record, CommonDlgSettings& out)
{
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t, CommonDlgSettings& s) {
        // Each later read is guarded by ok, so after the first short read the remaining fields are
        // skipped and the lambda reports failure.
        bool ok = r.i32(s.dialogType) && r.i32(s.filterIndex);
        for (std::int32_t* f :
             {&s.createPrompt, &s.fileMustExist, &s.overwritePrompt, &s.pathMustExist, &s.keepCurrentFolder})
            ok = ok && r.i32(*f);
        ok = ok && r.u32(s.fontColour);
        for (std::int32_t* f : {&s.bold, &s.italic, &s.strikeOut, &s.underline})
            ok = ok && r.i32(*f);
        ok = ok && r.i32(s.fontSize) && r.i32(s.helpCommand) && r.i32(s.helpContext);
        // The seven texts come last, in the same order write emits them.
        for (std::string* t :
             {&s.title, &s.fileName, &s.filter, &s.defaultExtension, &s.initialFolder, &s.fontName, &s.helpFile})
            ok = ok && base::readCountedText(r, *t);
        return ok;
    });
}

base::Bytes CommonDlgSettings::write() const
{
    base::ByteWriter w;
    w.u32(kVersion);
    // This loop covers the same seven integers that read takes before the colour. bold through
    // helpContext follow it, matching read's loop over the four style flags and its fontSize,
    // helpCommand and helpContext chain.
    for (std::int32_t v :
         {dialogType, filterIndex, createPrompt, fileMustExist, overwritePrompt, pathMustExist, keepCurrentFolder})
        w.i32(v);
    w.u32(fontColour);
    for (std::int32_t v : {bold, italic, strikeOut, underline, fontSize, helpCommand, helpContext})
        w.i32(v);
    for (const std::string* t : {&title, &fileName, &filter, &defaultExtension, &initialFolder, &fontName, &helpFile})
        w.counted(*t);
    return w.take();
}

base::Value CommonDlgSettings::get(int index) const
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

void CommonDlgSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kDialogType: dialogType = base::clampChoice(base::asInt(v), 0, 3); break;
    case kTitle: title = base::asText(v); break;
    case kFileName: fileName = base::asText(v); break;
    case kFilter: filter = base::asText(v); break;
    // A negative index becomes 0: -2 gives 0, while 5 stays 5. No upper bound is applied here.
    case kFilterIndex: filterIndex = std::max(0, base::asInt(v)); break;
    case kDefaultExtension: defaultExtension = base::asText(v); break;
    case kInitialFolder: initialFolder = base::asText(v); break;
    // The prompt, must-exist and keep-folder flags take any integer as given; they are not reduced
    // to 0 or 1.
    case kCreatePrompt: createPrompt = base::asInt(v); break;
    case kFileMustExist: fileMustExist = base::asInt(v); break;
    case kOverwritePrompt: overwritePrompt = base::asInt(v); break;
    case kPathMustExist: pathMustExist = base::asInt(v); break;
    case kKeepCurrentFolder: keepCurrentFolder = base::asInt(v); break;
    case kFontColour: fontColour = base::asColour(v); break;
    case kBold: bold = base::asInt(v); break;
    case kItalic: italic = base::asInt(v); break;
    case kStrikeOut: strikeOut = base::asInt(v); break;
    case kUnderline: underline = base::asInt(v); break;
    case kFontName: fontName = base::asText(v); break;
    case kFontSize: fontSize = std::max(0, base::asInt(v)); break;
    case kHelpFile: helpFile = base::asText(v); break;
    case kHelpCommand: helpCommand = base::clampChoice(base::asInt(v), 0, 5); break;
    case kHelpContext: helpContext = base::asInt(v); break;
    default: break;
    }
}

} // namespace cover::core
