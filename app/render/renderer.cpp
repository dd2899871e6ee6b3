#include "renderer.h"

#include "app/canvas.h"
#include "app/core/entry_ids.h"
#include "app/startup.h"
#include "assets/assets.h"
#include "cover/actions.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/picboxwidget.h"
#include "cover/picture/picture.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "skin/catalogue.h"
#include "skin/deploy.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace render {

namespace {

constexpr std::uint32_t kBoxes[6] = {core::entry::EditBox1, core::entry::EditBox2, core::entry::EditBox3,
    core::entry::EditBox4, core::entry::EditBox5, core::entry::EditBox6};

// The start skin, from the engine the renderer carries, as the program binds
// it but never written out or repaired: the renderer leaves no file behind
// but its picture.
void attachStartSkin()
{
    static skin::EngineBinding binding(skin::enginePlaces(false), skin::engineImage());
    skin::detail::loadSkinWith(skin::kStartSkin, [] { binding.prepare(); }, [] { return binding.entryPoint(); });
}

// Why a picture file can't be shown, in words.
const char* whyNotShown(const core::Bytes& bytes)
{
    picture::Options options;
    options.allFrames = false;
    switch (picture::decode(bytes, options).error) {
    case picture::Error::None: return "the picture can't be shown";
    case picture::Error::Unrecognised:
        return "not a picture of a kind the program shows (JPEG, PNG, WebP, BMP, GIF, icon, cursor or PCX)";
    case picture::Error::BadHeader: return "the picture's header is damaged";
    case picture::Error::Unsupported: return "a variant of its picture kind that the program does not show";
    case picture::Error::Truncated: return "the picture ends before its last pixel";
    case picture::Error::TooLarge: return "the picture is too large (at most 65536 pixels a side, 64 megapixels)";
    case picture::Error::Corrupt: return "the picture's data is damaged";
    }
    return "?";
}

} // namespace

QString boxText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += QStringLiteral("\r\n");
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString parseTextsJson(const QByteArray& json, CoverTexts& texts)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (doc.isNull())
        return QStringLiteral("not valid JSON: %1 (at byte %2)").arg(error.errorString()).arg(error.offset);
    if (doc.isArray()) {
        const QJsonArray a = doc.array();
        if (a.size() != 6)
            return QStringLiteral("an array of texts must hold six strings, not %1").arg(a.size());
        for (int i = 0; i < 6; ++i) {
            if (!a[i].isString())
                return QStringLiteral("text %1 is not a string").arg(i + 1);
            texts[static_cast<std::size_t>(i)] = a[i].toString();
        }
        return {};
    }
    const QJsonObject o = doc.object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        int index = -1;
        for (int i = 0; i < 6; ++i)
            if (it.key() == QLatin1String(kTextKeys[i]))
                index = i;
        if (index < 0)
            return QStringLiteral("unknown text \"%1\" (known: approval, subject, volume, course, editors, publisher)")
                .arg(it.key());
        if (!it.value().isString())
            return QStringLiteral("text \"%1\" is not a string").arg(it.key());
        texts[static_cast<std::size_t>(index)] = it.value().toString();
    }
    return {};
}

QImage renderCover(const Request& request, QString& error)
{
    core::Bytes picture;
    const bool withPicture = request.illustrationBytes || !request.illustration.isEmpty();
    const QString pictureName = request.illustrationBytes ? QStringLiteral("the picture") : request.illustration;
    if (request.illustrationBytes) {
        picture = *request.illustrationBytes;
        if (picture.empty()) {
            error = QStringLiteral("the picture is empty");
            return {};
        }
    } else if (!request.illustration.isEmpty()) {
        // The window would show an empty frame for a file it can't read; on
        // the command line a wrong name is far likelier, so it is an error.
        picture = platform::readWholeFile(request.illustration);
        if (picture.empty()) {
            const QFileInfo info(request.illustration);
            error = !info.exists() ? QStringLiteral("%1: no such file").arg(request.illustration)
                : info.size() == 0 ? QStringLiteral("%1: the file is empty").arg(request.illustration)
                                   : QStringLiteral("%1: the file can't be read").arg(request.illustration);
            return {};
        }
    }

    const auto parsed = core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout) {
        error = QStringLiteral("the built-in window layout can't be read");
        return {};
    }
    std::function<void()> created;
    if (request.skinned)
        created = attachStartSkin;
    auto form = app::Form::build(*parsed.layout, app::systemHandlers(std::move(created)));
    if (!form) {
        error = QStringLiteral("the window can't be built");
        return {};
    }

    // What a user does: rewrite the boxes, press 生成效果, load the picture.
    for (std::size_t i = 0; i < 6; ++i)
        if (request.texts[i])
            form->set(kBoxes[i], core::EditBoxSettings::kContent, platform::toGbk(boxText(*request.texts[i])));
    cover::compose(*form);
    if (withPicture) {
        form->set(core::entry::PicBox2, core::PicBoxSettings::kPicture, std::move(picture));
        // The window would show an empty frame; here that is an error that
        // says why (the bytes are taken back from the box only then).
        const auto* box = qobject_cast<const cover::PicBoxWidget*>(form->control(core::entry::PicBox2)->widget());
        if (box && box->pictureKind() == picture::Kind::None) {
            const auto held = form->get(core::entry::PicBox2, core::PicBoxSettings::kPicture);
            const auto* bytes = std::get_if<core::Bytes>(&held);
            error = QStringLiteral("%1: %2").arg(pictureName,
                QString::fromUtf8(whyNotShown(bytes ? *bytes : core::Bytes())));
            return {};
        }
    }
    QApplication::processEvents();
    return app::canvasImage(*form);
}

QByteArray encodeCover(const QImage& cover, const char* format, QString& error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "jpeg") == 0)
        writer.setQuality(92);
    if (!writer.write(cover)) {
        error = writer.errorString();
        return {};
    }
    return bytes;
}

} // namespace render
