// Compiles the readable layout source (JSON) into the stored layout's binary
// form, with the same record writers the program's readers are tested
// against.
//   layoutc <layout.json> <out.bin>
// Picture paths in the source are relative to the source's folder.
#include "app/core/layout.h"
#include "app/core/window_record.h"
#include "cover/core/button_settings.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/font_record.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"
#include "platform/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <stdexcept>

namespace {

// Pairs one JSON object with the folder its file paths are resolved against. Each getter returns
// its default only when the key is absent. A key that is present but of the wrong JSON type gives
// whatever QJsonValue converts it to: 0 for num, an empty string for text.
struct Source {
    QJsonObject obj;
    QDir base;

    bool has(const char* key) const { return obj.contains(QLatin1String(key)); }
    std::int32_t num(const char* key, std::int32_t dflt) const
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        return v.isUndefined() ? dflt : v.toInt();
    }
    std::string text(const char* key, const std::string& dflt) const
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        // The JSON text is converted to GBK bytes here, so every string field in the written
        // records is in that encoding.
        return v.isUndefined() ? dflt : platform::toGbk(v.toString());
    }
    base::Colour colour(const char* key, base::Colour dflt) const
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (v.isUndefined())
            return dflt;
        // A colour is either the word "buttonface" or a three-number array. Any other string reads
        // as an empty array and fails the size check below.
        if (v.toString() == QLatin1String("buttonface"))
            return base::kButtonFace;
        const QJsonArray rgb = v.toArray();
        if (rgb.size() != 3)
            throw std::runtime_error(std::string("bad colour: ") + key);
        // Packs red into the low byte, green next and blue above it: [255, 128, 0] becomes
        // 0x0080FF.
        return static_cast<base::Colour>(rgb[0].toInt() | rgb[1].toInt() << 8 | rgb[2].toInt() << 16);
    }
    // An absent or non-object "font" gives empty bytes. Otherwise every field defaults to 0 except
    // weight, which defaults to 400. The byte-sized fields are cast to uint8_t, so they keep only
    // the low 8 bits of the number.
    base::Bytes font(const char* key) const
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (!v.isObject())
            return {};
        // The nested font object reuses the same base folder, though fonts read no files.
        const Source f{v.toObject(), base};
        cover::core::FontRecord r;
        r.height = f.num("height", 0);
        r.width = f.num("width", 0);
        r.escapement = f.num("escapement", 0);
        r.orientation = f.num("orientation", 0);
        r.weight = f.num("weight", 400);
        r.italic = static_cast<std::uint8_t>(f.num("italic", 0));
        r.underline = static_cast<std::uint8_t>(f.num("underline", 0));
        r.strikeOut = static_cast<std::uint8_t>(f.num("strikeOut", 0));
        r.charSet = static_cast<std::uint8_t>(f.num("charSet", 0));
        r.outPrecision = static_cast<std::uint8_t>(f.num("outPrecision", 0));
        r.clipPrecision = static_cast<std::uint8_t>(f.num("clipPrecision", 0));
        r.quality = static_cast<std::uint8_t>(f.num("quality", 0));
        r.pitchAndFamily = static_cast<std::uint8_t>(f.num("pitchAndFamily", 0));
        r.setFaceName(f.text("face", ""));
        return r.write();
    }
    // A missing or non-string key gives empty bytes rather than an error. A named file that cannot
    // be opened throws, which aborts the whole compile.
    base::Bytes file(const char* key) const
    {
        const QJsonValue v = obj.value(QLatin1String(key));
        if (!v.isString())
            return {};
        // Relative paths are taken from the source's folder. QDir::filePath returns an absolute
        // path unchanged.
        QFile f(base.filePath(v.toString()));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + f.fileName().toStdString());
        const QByteArray data = f.readAll();
        return base::Bytes(data.begin(), data.end());
    }
};

// String ids are read with base 0, so "0x10" gives 16, "010" gives 8 and "12" gives 12. Anything
// unparsable throws. Non-strings go through toInteger truncated to 32 bits, so an absent id or
// parent gives 0.
std::uint32_t parseId(const QJsonValue& v)
{
    if (v.isString()) {
        bool ok = false;
        const auto id = v.toString().toUInt(&ok, 0);
        if (!ok)
            throw std::runtime_error("bad id: " + v.toString().toStdString());
        return id;
    }
    return static_cast<std::uint32_t>(v.toInteger());
}

// Matching is exact and case-sensitive: "window" is lower case while the other five names are
// capitalised. An absent kind reads as an empty string and throws.
std::uint32_t parseKind(const QString& k)
{
    static const std::pair<const char*, std::uint32_t> kinds[] = {
        {"window", base::kind::Window}, {"EditBox", base::kind::EditBox},     {"PicBox", base::kind::PicBox},
        {"Button", base::kind::Button}, {"CommonDlg", base::kind::CommonDlg}, {"TransLabel", base::kind::TransLabel}};
    for (const auto& [name, code] : kinds)
        if (k == QLatin1String(name))
            return code;
    throw std::runtime_error("unknown kind: " + k.toStdString());
}

// Only these three handler names are accepted; an absent handler name throws.
std::uint32_t parseHandler(const QString& h)
{
    if (h == QLatin1String("created"))
        return app::core::handler::Created;
    if (h == QLatin1String("compose"))
        return app::core::handler::Compose;
    if (h == QLatin1String("illustration"))
        return app::core::handler::LoadIllustration;
    throw std::runtime_error("unknown handler: " + h.toStdString());
}

// Each field starts from WindowSettings' own default and is replaced only when its key is present.
// The exceptions are the three file fields (backgroundPicture, music, icon): they are always
// assigned, so they become empty bytes when their key is absent.
base::Bytes windowRecord(const Source& s)
{
    app::core::WindowSettings w;
    w.title = s.text("title", w.title);
    w.borderStyle = s.num("borderStyle", w.borderStyle);
    w.background = s.colour("background", w.background);
    w.backgroundPicture = s.file("backgroundPicture");
    w.placement = s.num("placement", w.placement);
    w.music = s.file("music");
    w.playCount = s.num("playCount", w.playCount);
    w.controlBox = s.num("controlBox", w.controlBox);
    w.maximiseBox = s.num("maximiseBox", w.maximiseBox);
    w.minimiseBox = s.num("minimiseBox", w.minimiseBox);
    w.startPosition = s.num("startPosition", w.startPosition);
    w.movable = s.num("movable", w.movable);
    w.icon = s.file("icon");
    w.enterMovesFocus = s.num("enterMovesFocus", w.enterMovesFocus);
    w.escCloses = s.num("escCloses", w.escCloses);
    w.f1OpensHelp = s.num("f1OpensHelp", w.f1OpensHelp);
    w.helpFile = s.text("helpFile", w.helpFile);
    w.helpContext = s.num("helpContext", w.helpContext);
    w.showInTaskbar = s.num("showInTaskbar", w.showInTaskbar);
    w.dragAnywhere = s.num("dragAnywhere", w.dragAnywhere);
    w.shape = s.num("shape", w.shape);
    w.alwaysOnTop = s.num("alwaysOnTop", w.alwaysOnTop);
    w.keepTitleActive = s.num("keepTitleActive", w.keepTitleActive);
    w.className = s.text("className", w.className);
    return w.write();
}

// The picture is always assigned, so it is empty when no "picture" is given. playAnimation
// defaults to 1 and is true only for exactly 1, so 0 or 2 both give false. The data fields default
// to empty strings, not the struct's values.
base::Bytes picBoxRecord(const Source& s)
{
    cover::core::PicBoxSettings p;
    p.borderStyle = s.num("borderStyle", p.borderStyle);
    p.background = s.colour("background", p.background);
    p.picture = s.file("picture");
    p.displayMode = s.num("displayMode", p.displayMode);
    p.playAnimation = s.num("playAnimation", 1) == 1;
    p.dataSource = s.text("dataSource", "");
    p.dataColumn = s.text("dataColumn", "");
    return p.write();
}

base::Bytes labelRecord(const Source& s)
{
    cover::core::TransLabelSettings l;
    l.caption = s.text("caption", l.caption);
    l.textEffect = s.num("textEffect", l.textEffect);
    // Left empty when the source has no "font" object.
    l.font = s.font("font");
    l.textColour = s.colour("textColour", l.textColour);
    l.hAlign = s.num("hAlign", l.hAlign);
    l.wordWrap = s.num("wordWrap", l.wordWrap);
    l.vAlign = s.num("vAlign", l.vAlign);
    return l.write();
}

base::Bytes editBoxRecord(const Source& s)
{
    cover::core::EditBoxSettings e;
    e.content = s.text("content", e.content);
    e.multiLine = s.num("multiLine", e.multiLine);
    e.font = s.font("font");
    return e.write();
}

base::Bytes buttonRecord(const Source& s)
{
    cover::core::ButtonSettings b;
    b.caption = s.text("caption", b.caption);
    b.buttonType = s.num("buttonType", b.buttonType);
    b.hAlign = s.num("hAlign", b.hAlign);
    b.vAlign = s.num("vAlign", b.vAlign);
    b.picture = s.file("picture");
    b.font = s.font("font");
    return b.write();
}

// A missing or non-object "settings" gives an empty record for every kind. CommonDlg ignores the
// object's members and always writes default settings.
base::Bytes settingsRecord(std::uint32_t kind, const QJsonValue& v, const QDir& base)
{
    if (!v.isObject())
        return {}; // no record: the kind's defaults
    const Source s{v.toObject(), base};
    switch (kind) {
    case base::kind::Window: return windowRecord(s);
    case base::kind::PicBox: return picBoxRecord(s);
    case base::kind::TransLabel: return labelRecord(s);
    case base::kind::EditBox: return editBoxRecord(s);
    case base::kind::Button: return buttonRecord(s);
    case base::kind::CommonDlg: return cover::core::CommonDlgSettings{}.write();
    }
    // Reached only for a kind the switch does not list. parseKind returns only the six listed
    // ones.
    return {};
}

// Geometry members are read with toInt, so a missing left, top, width or height gives 0. Children
// keep their source order. An absent children, flags or bindings array contributes nothing.
app::core::LayoutEntry parseEntry(const QJsonObject& o, const QDir& base)
{
    app::core::LayoutEntry e;
    e.id = parseId(o.value(QLatin1String("id")));
    e.kind = parseKind(o.value(QLatin1String("kind")).toString());
    e.name = platform::toGbk(o.value(QLatin1String("name")).toString());
    e.left = o.value(QLatin1String("left")).toInt();
    e.top = o.value(QLatin1String("top")).toInt();
    e.width = o.value(QLatin1String("width")).toInt();
    e.height = o.value(QLatin1String("height")).toInt();
    e.parent = parseId(o.value(QLatin1String("parent")));
    for (const auto& c : o.value(QLatin1String("children")).toArray())
        e.children.push_back(parseId(c));
    e.pointer = {0, 0, 0, 0}; // pointer choice 0: the kind's default
    // Flags are OR-ed in, so a repeated flag has no extra effect. Any unknown flag string aborts
    // the compile.
    for (const auto& f : o.value(QLatin1String("flags")).toArray()) {
        const QString flag = f.toString();
        if (flag == QLatin1String("visible"))
            e.flags |= app::core::flag::Visible;
        else if (flag == QLatin1String("disabled"))
            e.flags |= app::core::flag::Disabled;
        else if (flag == QLatin1String("tabstop"))
            e.flags |= app::core::flag::TabStop;
        else
            throw std::runtime_error("unknown flag: " + flag.toStdString());
    }
    // tabOrder is 0 when absent or not a number.
    e.tabOrder = o.value(QLatin1String("tabOrder")).toInt(0);
    // Each binding pairs an integer event number with one of the three handler codes from
    // parseHandler.
    for (const auto& b : o.value(QLatin1String("bindings")).toArray()) {
        const QJsonObject bo = b.toObject();
        e.bindings.push_back(
            {bo.value(QLatin1String("event")).toInt(), parseHandler(bo.value(QLatin1String("handler")).toString())});
    }
    // Uses the already parsed kind, which is why it comes last in the entry.
    e.settings = settingsRecord(e.kind, o.value(QLatin1String("settings")), base);
    return e;
}

} // namespace

// Exits with 2 for wrong arguments, 1 for any error thrown while compiling, and 0 on success.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: layoutc <layout.json> <out.bin>\n");
        return 2;
    }
    try {
        QFile in(QString::fromLocal8Bit(argv[1]));
        if (!in.open(QIODevice::ReadOnly))
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        QJsonParseError err;
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &err);
        if (doc.isNull())
            throw std::runtime_error("JSON: " + err.errorString().toStdString());
        // The folder comes from the input file's absolute path, so picture paths resolve the same
        // way whatever the working directory is.
        const QDir base = QFileInfo(in.fileName()).absoluteDir();
        app::core::StoredLayout layout;
        // Only the top-level "id" and "entries" members are read; any other top-level member is
        // ignored.
        layout.id = parseId(doc.object().value(QLatin1String("id")));
        // The "comment" member documents the file; it is not compiled.
        for (const auto& v : doc.object().value(QLatin1String("entries")).toArray())
            layout.entries.push_back(parseEntry(v.toObject(), base));
        // The binary is parsed back with the program's own reader before anything is written. The
        // output file is opened only after that succeeds, so a rejected source leaves an existing
        // output file untouched.
        const base::Bytes bin = app::core::writeStoredLayout(layout);
        // The result must read back: a source the program would refuse is
        // an error here, not at start-up.
        const auto check = app::core::parseStoredLayout(bin);
        if (!check.layout)
            throw std::runtime_error(std::string("layout does not read back: ") + toString(check.error));
        QFile out(QString::fromLocal8Bit(argv[2]));
        // A short write counts as failure, the same as an open failure.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || out.write(reinterpret_cast<const char*>(bin.data()), static_cast<qint64>(bin.size()))
                != static_cast<qint64>(bin.size()))
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "layoutc: %s\n", e.what());
        return 1;
    }
    return 0;
}
