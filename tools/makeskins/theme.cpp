/*
 * Reads a JSON theme file into a Theme. Any value the file leaves out gets a default, and many
 * defaults are derived from colours read earlier, so the order of reads below matters. Reader
 * keeps only the first error while parsing carries on. loadTheme checks that error once at the end
 * and returns no theme, passing the message back. Colours are "#RRGGBB" or "#RRGGBBAA" strings.
 */
#include "theme.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace makeskins {

namespace {

// error keeps only the first failure, so the message names the earliest problem even though
// reading continues.
struct Reader {
    QString error;

    // A default-constructed fallback is invalid, which marks the colour as required. A missing
    // required key records an error and returns that invalid colour. A present key must parse, and
    // a non-string value becomes an empty string that fails.
    QColor colour(const QJsonObject& o, const char* key, const QColor& fallback = {})
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined()) {
            if (!fallback.isValid())
                fail(QString("missing colour '%1'").arg(key));
            return fallback;
        }
        return parse(v.toString(), key);
    }

    // Seven characters give an opaque colour. Nine put alpha last, so "#FF000080" is red at alpha
    // 128. Anything else records an error and returns black.
    QColor parse(const QString& s, const char* key)
    {
        // #RRGGBB or #RRGGBBAA
        if (s.startsWith('#') && (s.size() == 7 || s.size() == 9)) {
            bool ok = false;
            const uint v = s.mid(1).toUInt(&ok, 16);
            if (ok)
                return s.size() == 7 ? QColor::fromRgb(v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF)
                                     : QColor::fromRgb(v >> 24 & 0xFF, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF);
        }
        fail(QString("bad colour '%1' for '%2'").arg(s, key));
        return Qt::black;
    }

    // A missing or non-integer value gives the fallback.
    int integer(const QJsonObject& o, const char* key, int fallback) { return o.value(key).toInt(fallback); }

    QString text(const QJsonObject& o, const char* key, const QString& fallback)
    {
        return o.value(key).toString(fallback);
    }

    // A state of a shape: {"face": "#top" or ["#top", "#bottom"], "border": "#"}.
    Fill fill(const QJsonObject& o, const char* key, const Fill& fallback)
    {
        // Starts from the fallback, so an omitted face or border keeps its default. An array face
        // uses its first two entries, and missing entries read as empty strings and fail. Errors
        // name the fill's key.
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return fallback;
        const QJsonObject f = v.toObject();
        Fill out = fallback;
        const QJsonValue face = f.value("face");
        if (face.isArray()) {
            out.top = parse(face.toArray().at(0).toString(), key);
            out.bottom = parse(face.toArray().at(1).toString(), key);
        } else if (face.isString()) {
            out.top = out.bottom = parse(face.toString(), key);
        }
        if (f.contains("border"))
            out.border = parse(f.value("border").toString(), key);
        return out;
    }

    void fail(const QString& what)
    {
        if (error.isEmpty())
            error = what;
    }
};

// Same interpolation as the drawing code: per channel, alpha included.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

// error is set only when no theme is returned.
std::optional<Theme> loadTheme(const QString& path, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = "cannot read";
        return std::nullopt;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (!doc.isObject()) {
        error = pe.errorString();
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Reader r;
    Theme t;
    // A missing number reads as 0 and fails the range check.
    t.number = root.value("number").toInt();
    t.name = root.value("name").toString();
    if (t.number < 1 || t.number > 33)
        r.fail("number must be 1..33");

    // A missing section reads as an empty object: optional values take defaults and required ones
    // record errors.
    const QJsonObject pal = root.value("palette").toObject();
    t.window = r.colour(pal, "window");
    t.windowText = r.colour(pal, "windowText");
    t.base = r.colour(pal, "base", Qt::white);
    t.text = r.colour(pal, "text", t.windowText);
    t.highlight = r.colour(pal, "highlight");
    t.highlightedText = r.colour(pal, "highlightedText", Qt::white);
    t.disabledText = r.colour(pal, "disabledText", mix(t.windowText, t.window, 0.55));
    t.link = r.colour(pal, "link", t.highlight);
    t.toolTipBase = r.colour(pal, "toolTipBase", t.base);
    t.toolTipText = r.colour(pal, "toolTipText", t.text);

    const QJsonObject cap = root.value("caption").toObject();
    t.captionHeight = r.integer(cap, "height", 28);
    t.captionStyle = r.text(cap, "style", "gradient");
    // An empty list records an error. A single colour is duplicated so drawCaption can always use
    // two.
    for (const QJsonValue v : cap.value("colours").toArray())
        t.captionColours.push_back(r.parse(v.toString(), "caption.colours"));
    if (t.captionColours.empty())
        r.fail("caption.colours missing");
    if (t.captionColours.size() == 1)
        t.captionColours.push_back(t.captionColours[0]);
    t.pattern = r.text(cap, "pattern", "");
    t.patternColour = r.colour(cap, "patternColour", QColor(255, 255, 255, 40));
    // Rules and line stay unset when absent, and drawCaption then skips them.
    if (cap.contains("rules"))
        t.captionRules = r.colour(cap, "rules");
    if (cap.contains("line"))
        t.captionLine = r.colour(cap, "line");
    t.captionText = r.colour(cap, "text");
    t.captionTextInactive = r.colour(cap, "textInactive", mix(t.captionText, t.captionColours[0], 0.45));
    // Only the exact value "center" centres the title.
    t.titleCentred = r.text(cap, "align", "left") == "center";
    t.titleBold = cap.value("bold").toBool(false);
    t.titlePixelSize = r.integer(cap, "fontSize", 12);
    t.titleLeft = r.integer(cap, "titleLeft", 6);
    t.iconSize = r.integer(cap, "icon", 16);

    const QJsonObject fr = root.value("frame").toObject();
    const QJsonArray widths = fr.value("widths").toArray();
    // Widths are used only when exactly four are given; otherwise the borders keep Theme's initial
    // values.
    if (widths.size() == 4) {
        t.borderLeft = widths[0].toInt();
        t.borderTop = widths[1].toInt();
        t.borderRight = widths[2].toInt();
        t.borderBottom = widths[3].toInt();
    }
    // Defaults to the last caption colour darkened to 1/1.3 of its value.
    t.frameOuter = r.colour(fr, "colour", t.captionColours.back().darker(130));
    if (fr.contains("inner"))
        t.frameInner = r.colour(fr, "inner");

    const QJsonObject cb = root.value("captionButtons").toObject();
    t.captionButtonWidth = r.integer(cb, "width", 28);
    // Caption height 28 gives a default button height of 20, and height 22 gives 18.
    t.captionButtonHeight = r.integer(cb, "height", std::min(20, t.captionHeight - 4));
    t.captionButtonSpacing = r.integer(cb, "spacing", 2);
    t.captionButtonRight = r.integer(cb, "right", 4);
    t.captionButtonShape = r.text(cb, "shape", "rounded");
    const Fill none{Qt::transparent, Qt::transparent, Qt::transparent};
    t.closeNormal = r.fill(cb, "closeNormal", none);
    t.closeHover = r.fill(cb, "closeHover", Fill{QColor(0xE8, 0x3F, 0x2F), QColor(0xC9, 0x2A, 0x1C), Qt::transparent});
    // Derived from closeHover after it is read, so a custom hover also sets the pressed default.
    t.closePressed = r.fill(cb, "closePressed",
                            Fill{t.closeHover.top.darker(125), t.closeHover.bottom.darker(125), t.closeHover.border});
    t.closeGlyph = r.colour(cb, "closeGlyph", t.captionText);
    t.closeGlyphHover = r.colour(cb, "closeGlyphHover", Qt::white);
    t.otherNormal = r.fill(cb, "otherNormal", none);
    t.otherHover =
        r.fill(cb, "otherHover", Fill{QColor(255, 255, 255, 50), QColor(255, 255, 255, 50), Qt::transparent});
    t.otherPressed = r.fill(cb, "otherPressed", Fill{QColor(0, 0, 0, 50), QColor(0, 0, 0, 50), Qt::transparent});

    const QJsonObject bt = root.value("button").toObject();
    t.buttonShape = r.text(bt, "shape", "rounded");
    t.buttonFill = r.text(bt, "fill", "gradient");
    t.buttonRadius = r.integer(bt, "radius", 3);
    // Fill{} has an invalid top, which detects a missing normal fill.
    t.buttonNormal = r.fill(bt, "normal", Fill{});
    if (!t.buttonNormal.top.isValid())
        r.fail("button.normal missing");
    t.buttonHover = r.fill(
        bt, "hover", Fill{t.buttonNormal.top.lighter(106), t.buttonNormal.bottom.lighter(106), t.buttonNormal.border});
    // Pressed swaps top and bottom while darkening them, reversing the gradient. Disabled moves
    // each colour 60% toward the window.
    t.buttonPressed = r.fill(
        bt, "pressed",
        Fill{t.buttonNormal.bottom.darker(112), t.buttonNormal.top.darker(108), t.buttonNormal.border.darker(110)});
    t.buttonDisabled = r.fill(bt, "disabled",
                              Fill{mix(t.buttonNormal.top, t.window, 0.6), mix(t.buttonNormal.bottom, t.window, 0.6),
                                   mix(t.buttonNormal.border, t.window, 0.6)});
    t.focusColour = r.colour(bt, "focus", t.highlight);
    t.focusStyle = r.text(bt, "focusStyle", "ring");
    t.buttonShadow = bt.value("shadow").toBool(false);
    t.pressShift = r.integer(bt, "pressShift", 1);
    // Button and ButtonText serve the controls the base style draws (combo
    // boxes, tool buttons); push buttons have their own label colour.
    t.button = r.colour(pal, "button", t.window);
    t.buttonText = r.colour(pal, "buttonText", t.windowText);
    // Read after buttonText, which is its default.
    t.pushButtonText = r.colour(bt, "text", t.buttonText);

    const QJsonObject ed = root.value("edit").toObject();
    t.editStyle = r.text(ed, "style", "flat");
    t.editWidth = r.integer(ed, "width", 2);
    t.editRadius = r.integer(ed, "radius", 0);
    // Disabled edit colours are derived from the border and base read just before.
    t.editBorder = r.colour(ed, "border", mix(t.windowText, t.window, 0.6));
    t.editFocus = r.colour(ed, "focus", t.highlight);
    t.editDisabledBorder = r.colour(ed, "disabledBorder", mix(t.editBorder, t.window, 0.5));
    t.editDisabledBase = r.colour(ed, "disabledBase", mix(t.base, t.window, 0.6));

    if (!r.error.isEmpty()) {
        error = r.error;
        return std::nullopt;
    }
    return t;
}

} // namespace makeskins
