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
    default: return {};
    }
}

void WindowSettings::set(int index, const Value& v)
{
    switch (index) {
    case kTitle: title = asText(v); break;
    case kBorderStyle: borderStyle = clampChoice(asInt(v), 0, 6); break;
    case kBackground: background = asColour(v); break;
    case kBackgroundPicture: backgroundPicture = asBytesValue(v); break;
    case kPlacement: placement = clampChoice(asInt(v), 0, 3); break;
    case kMusic: music = asBytesValue(v); break;
    case kPlayCount: playCount = clampChoice(asInt(v), 0, 2); break;
    case kControlBox: controlBox = asInt(v); break;
    case kMaximiseBox: maximiseBox = asInt(v); break;
    case kMinimiseBox: minimiseBox = asInt(v); break;
    case kStartPosition: startPosition = clampChoice(asInt(v), 0, 3); break;
    case kMovable: movable = asInt(v); break;
    case kIcon: icon = asBytesValue(v); break;
    case kEnterMovesFocus: enterMovesFocus = asInt(v); break;
    case kEscCloses: escCloses = asInt(v); break;
    case kF1OpensHelp: f1OpensHelp = asInt(v); break;
    case kHelpFile: helpFile = asText(v); break;
    case kHelpContext: helpContext = asInt(v); break;
    case kShowInTaskbar: showInTaskbar = asInt(v); break;
    case kDragAnywhere: dragAnywhere = asInt(v); break;
    case kShape: shape = clampChoice(asInt(v), 0, 29); break;
    case kAlwaysOnTop: alwaysOnTop = asInt(v); break;
    case kKeepTitleActive: keepTitleActive = asInt(v); break;
    case kClassName: className = asText(v); break;
    default: break;
    }
}

} // namespace core
