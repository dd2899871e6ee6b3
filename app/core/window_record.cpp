/*
 * Reads, writes and addresses the window kind's settings record. read hands base::readRecord a
 * lambda that reads the fixed fields in order, then the fields each later version added, then the
 * counted fields every version has. write always emits version 6 with every field, so a record
 * read at a lower version is rewritten at version 6 with the missing fields at their defaults. get
 * and set map property indexes 8 to 31 onto fields, and set converts each value through the base
 * helpers and clamps the choice fields.
 */
#include "window_record.h"

namespace app::core {

base::RecordError WindowSettings::read(base::ByteView record, WindowSettings& out)
{
    return base::readRecord(record, out, [](base::ByteReader& r, std::uint32_t version, WindowSettings& s) {
        // The chained && stops at the first failed read; fields read before it stay written into
        // s.
        bool ok = r.i32(s.borderStyle) && r.i32(s.placement) && r.u32(s.background) && r.i32(s.maximiseBox)
            && r.i32(s.minimiseBox) && r.i32(s.controlBox) && r.i32(s.startPosition) && r.i32(s.movable)
            && r.i32(s.playCount) && r.i32(s.enterMovesFocus) && r.i32(s.escCloses) && r.i32(s.f1OpensHelp)
            && r.i32(s.helpContext);
        // Each version adds fields before the counted ones.
        if (ok && version >= 2)
            ok = r.i32(s.showInTaskbar);
        if (ok && version >= 3)
            ok = r.i32(s.dragAnywhere) && r.i32(s.shape);
        if (ok && version >= 4)
            ok = r.i32(s.alwaysOnTop);
        if (ok && version >= 5)
            ok = r.i32(s.keepTitleActive);
        // The class name is counted text read only from version 6. It comes before the five
        // counted fields that every version carries.
        if (ok && version >= 6)
            ok = base::readCountedText(r, s.className);
        // These five counted fields close every version's record, in this order.
        return ok && base::readCountedBytes(r, s.backgroundPicture) && base::readCountedBytes(r, s.icon)
            && base::readCountedBytes(r, s.music) && base::readCountedText(r, s.title)
            && base::readCountedText(r, s.helpFile);
    });
}

base::Bytes WindowSettings::write() const
{
    base::ByteWriter w;
    // Always kVersion, whatever version the settings were read from.
    w.u32(kVersion);
    // The background is a u32 between placement and the maximise box, so it is written apart from
    // the i32 runs.
    for (std::int32_t v : {borderStyle, placement})
        w.i32(v);
    w.u32(background);
    // This list must follow read's order: the version 2 to 5 fields come right after the help
    // context, where read looks for them.
    for (std::int32_t v :
         {maximiseBox, minimiseBox, controlBox, startPosition, movable, playCount, enterMovesFocus, escCloses,
          f1OpensHelp, helpContext, showInTaskbar, dragAnywhere, shape, alwaysOnTop, keepTitleActive})
        w.i32(v);
    // The class name is written before the other counted fields, where read expects it at version
    // 6.
    w.counted(className);
    w.counted(backgroundPicture);
    w.counted(icon);
    w.counted(music);
    w.counted(title);
    w.counted(helpFile);
    return w.take();
}

base::Value WindowSettings::get(int index) const
{
    switch (index) {
    case kTitle: return title;
    case kBorderStyle: return borderStyle;
    case kBackground: return background;
    case kBackgroundPicture: return backgroundPicture;
    case kPlacement: return placement;
    case kMusic: return music;
    case kPlayCount: return playCount;
    case kControlBox: return controlBox;
    case kMaximiseBox: return maximiseBox;
    case kMinimiseBox: return minimiseBox;
    case kStartPosition: return startPosition;
    case kMovable: return movable;
    case kIcon: return icon;
    case kEnterMovesFocus: return enterMovesFocus;
    case kEscCloses: return escCloses;
    case kF1OpensHelp: return f1OpensHelp;
    case kHelpFile: return helpFile;
    case kHelpContext: return helpContext;
    case kShowInTaskbar: return showInTaskbar;
    case kDragAnywhere: return dragAnywhere;
    case kShape: return shape;
    case kAlwaysOnTop: return alwaysOnTop;
    case kKeepTitleActive: return keepTitleActive;
    case kClassName: return className;
    // Indexes outside 8 to 31 give an empty Value.
    default: return {};
    }
}

void WindowSettings::set(int index, const base::Value& v)
{
    switch (index) {
    case kTitle: title = base::asText(v); break;
    // Choice fields are clamped into their range, so border style 9 becomes 6 and -1 becomes 0.
    // Switch-like fields such as controlBox take any integer unchanged.
    case kBorderStyle: borderStyle = base::clampChoice(base::asInt(v), 0, 6); break;
    case kBackground: background = base::asColour(v); break;
    case kBackgroundPicture: backgroundPicture = base::asBytesValue(v); break;
    case kPlacement: placement = base::clampChoice(base::asInt(v), 0, 3); break;
    case kMusic: music = base::asBytesValue(v); break;
    case kPlayCount: playCount = base::clampChoice(base::asInt(v), 0, 2); break;
    case kControlBox: controlBox = base::asInt(v); break;
    case kMaximiseBox: maximiseBox = base::asInt(v); break;
    case kMinimiseBox: minimiseBox = base::asInt(v); break;
    case kStartPosition: startPosition = base::clampChoice(base::asInt(v), 0, 3); break;
    case kMovable: movable = base::asInt(v); break;
    case kIcon: icon = base::asBytesValue(v); break;
    case kEnterMovesFocus: enterMovesFocus = base::asInt(v); break;
    case kEscCloses: escCloses = base::asInt(v); break;
    case kF1OpensHelp: f1OpensHelp = base::asInt(v); break;
    case kHelpFile: helpFile = base::asText(v); break;
    case kHelpContext: helpContext = base::asInt(v); break;
    case kShowInTaskbar: showInTaskbar = base::asInt(v); break;
    case kDragAnywhere: dragAnywhere = base::asInt(v); break;
    case kShape: shape = base::clampChoice(base::asInt(v), 0, 29); break;
    case kAlwaysOnTop: alwaysOnTop = base::asInt(v); break;
    case kKeepTitleActive: keepTitleActive = base::asInt(v); break;
    case kClassName: className = base::asText(v); break;
    // Unknown indexes are ignored, leaving every field as it was.
    default: break;
    }
}

} // namespace app::core
