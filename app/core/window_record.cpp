#include "window_record.h"

namespace core {

RecordError WindowSettings::read(ByteView record, WindowSettings& out)
{
    return readRecord(record, out, [](ByteReader& r, std::uint32_t version, WindowSettings& s) {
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
        if (ok && version >= 6)
            ok = readCountedText(r, s.className);
        return ok && readCountedBytes(r, s.backgroundPicture) && readCountedBytes(r, s.icon)
            && readCountedBytes(r, s.music) && readCountedText(r, s.title) && readCountedText(r, s.helpFile);
    });
}

Bytes WindowSettings::write() const
{
    ByteWriter w;
    w.u32(kVersion);
    for (std::int32_t v : {borderStyle, placement})
        w.i32(v);
    w.u32(background);
    for (std::int32_t v : {maximiseBox, minimiseBox, controlBox, startPosition, movable, playCount, enterMovesFocus,
             escCloses, f1OpensHelp, helpContext, showInTaskbar, dragAnywhere, shape, alwaysOnTop, keepTitleActive})
        w.i32(v);
    w.counted(className);
    w.counted(backgroundPicture);
    w.counted(icon);
    w.counted(music);
    w.counted(title);
    w.counted(helpFile);
    return w.take();
}

Value WindowSettings::get(int index) const
{
    switch (index) {
    case 8: return title;
    case 9: return borderStyle;
    case 10: return background;
    case 11: return backgroundPicture;
    case 12: return placement;
    case 13: return music;
    case 14: return playCount;
    case 15: return controlBox;
    case 16: return maximiseBox;
    case 17: return minimiseBox;
    case 18: return startPosition;
    case 19: return movable;
    case 20: return icon;
    case 21: return enterMovesFocus;
    case 22: return escCloses;
    case 23: return f1OpensHelp;
    case 24: return helpFile;
    case 25: return helpContext;
    case 26: return showInTaskbar;
    case 27: return dragAnywhere;
    case 28: return shape;
    case 29: return alwaysOnTop;
    case 30: return keepTitleActive;
    case 31: return className;
    default: return {};
    }
}

void WindowSettings::set(int index, const Value& v)
{
    switch (index) {
    case 8: title = asText(v); break;
    case 9: borderStyle = clampChoice(asInt(v), 0, 6); break;
    case 10: background = asColour(v); break;
    case 11: backgroundPicture = asBytesValue(v); break;
    case 12: placement = clampChoice(asInt(v), 0, 3); break;
    case 13: music = asBytesValue(v); break;
    case 14: playCount = clampChoice(asInt(v), 0, 2); break;
    case 15: controlBox = asInt(v); break;
    case 16: maximiseBox = asInt(v); break;
    case 17: minimiseBox = asInt(v); break;
    case 18: startPosition = clampChoice(asInt(v), 0, 3); break;
    case 19: movable = asInt(v); break;
    case 20: icon = asBytesValue(v); break;
    case 21: enterMovesFocus = asInt(v); break;
    case 22: escCloses = asInt(v); break;
    case 23: f1OpensHelp = asInt(v); break;
    case 24: helpFile = asText(v); break;
    case 25: helpContext = asInt(v); break;
    case 26: showInTaskbar = asInt(v); break;
    case 27: dragAnywhere = asInt(v); break;
    case 28: shape = clampChoice(asInt(v), 0, 29); break;
    case 29: alwaysOnTop = asInt(v); break;
    case 30: keepTitleActive = asInt(v); break;
    case 31: className = asText(v); break;
    default: break;
    }
}

} // namespace core
