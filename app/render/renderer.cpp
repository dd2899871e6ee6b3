#include "renderer.h"

#include "app/canvas.h"
#include "app/identity.h"
#include "app/startup.h"
#include "assets/assets.h"
#include "base/entry_ids.h"
#include "cover/actions.h"
#include "cover/core/editbox_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/picboxwidget.h"
#include "cover/picture/kind_names.h"
#include "cover/picture/picture.h"
#include "platform/fatal.h"
#include "platform/files.h"
#include "platform/gbk.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <spng.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace app::render {

namespace {

constexpr std::uint32_t kBoxes[6] = {base::entry::EditBox1, base::entry::EditBox2, base::entry::EditBox3,
                                     base::entry::EditBox4, base::entry::EditBox5, base::entry::EditBox6};

// Why a picture file can't be shown, in words.
std::string whyNotShown(const base::Bytes& bytes)
{
    cover::picture::Options options;
    options.allFrames = false;
    switch (cover::picture::decode(bytes, options).error) {
    case cover::picture::Error::None: return "the picture can't be shown";
    case cover::picture::Error::Unrecognised:
        return "not a picture of a kind the program shows (" + cover::picture::kindsInWords(false) + ")";
    case cover::picture::Error::BadHeader: return "the picture's header is damaged";
    case cover::picture::Error::Unsupported: return "a variant of its picture kind that the program does not show";
    case cover::picture::Error::Truncated: return "the picture ends before its last pixel";
    case cover::picture::Error::TooLarge:
        return "the picture is too large (at most 65536 pixels a side, 64 megapixels)";
    case cover::picture::Error::Corrupt: return "the picture's data is damaged";
    }
    return "?";
}

// The encode was most of what a new cover cost the server. A cover is large
// areas of one colour and lines of text: each row as its difference from the
// row above, packed by run-length matching, takes a sixth of the time of
// trying every row filter and searching as zlib does by default, for files
// about a fifth larger (bench/serve_load.py measures the server). The
// pixels are the same either way.
QByteArray encodePng(const QImage& cover, QString& error)
{
    const bool alpha = cover.hasAlphaChannel();
    const QImage rows = cover.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const std::size_t rowBytes = static_cast<std::size_t>(rows.width()) * (alpha ? 4 : 3);
    std::vector<unsigned char> packed(rowBytes * static_cast<std::size_t>(rows.height()));
    for (int y = 0; y < rows.height(); ++y)
        std::memcpy(packed.data() + rowBytes * static_cast<std::size_t>(y), rows.constScanLine(y), rowBytes);

    const std::unique_ptr<spng_ctx, void (*)(spng_ctx*)> ctx(spng_ctx_new(SPNG_CTX_ENCODER), spng_ctx_free);
    if (!ctx) {
        error = QStringLiteral("out of memory");
        return {};
    }
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(rows.width());
    ihdr.height = static_cast<std::uint32_t>(rows.height());
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    // The resolution the image carries, as the toolkit's writer keeps it.
    spng_phys phys{};
    phys.ppu_x = static_cast<std::uint32_t>(std::max(0, cover.dotsPerMeterX()));
    phys.ppu_y = static_cast<std::uint32_t>(std::max(0, cover.dotsPerMeterY()));
    phys.unit_specifier = 1;
    int result = spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1);
    if (!result)
        result = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, Z_RLE);
    if (!result)
        result = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_UP);
    if (!result)
        result = spng_set_ihdr(ctx.get(), &ihdr);
    if (!result && phys.ppu_x > 0 && phys.ppu_y > 0)
        result = spng_set_phys(ctx.get(), &phys);
    if (!result)
        result = spng_encode_image(ctx.get(), packed.data(), packed.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    void* png = result ? nullptr : spng_get_png_buffer(ctx.get(), &length, &result);
    if (!png) {
        error = QString::fromUtf8(spng_strerror(result));
        return {};
    }
    QByteArray bytes(static_cast<const char*>(png), static_cast<qsizetype>(length));
    std::free(png);
    return bytes;
}

} // namespace

std::unique_ptr<QApplication> startHeadless(const char* program, char* argv0)
{
    static const char* name = program;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const char* v :
         {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_PLATFORMTHEME"})
        ::unsetenv(v);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s: %s\n", name, message.toLocal8Bit().constData());
    });
    // The toolkit keeps the argument count by reference, and parses none of
    // the user's arguments.
    static int argc = 1;
    static char* argv[] = {argv0, nullptr};
    auto application = std::make_unique<QApplication>(argc, argv);
    app::setUpApplication();
    platform::setFatalErrorHandler([](const std::string& gbk) {
        std::fprintf(stderr, "%s: %s\n", name, platform::gbkToUtf8(gbk).c_str());
        std::fflush(nullptr);
        std::_Exit(1);
    });
    return application;
}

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

CoverWindow::CoverWindow(bool skinned)
{
    const auto parsed = app::core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout)
        return;
    // The start skin as the program binds it, but from an engine that is
    // never written out: the renderer leaves no file behind but its picture.
    std::function<void()> created;
    if (skinned)
        created = skin::attachStartSkinWithoutWriting;
    form_ = app::Form::build(*parsed.layout, app::systemHandlers(std::move(created)));
    if (!form_)
        return;
    for (std::size_t i = 0; i < 6; ++i)
        presets_[i] = form_->get(kBoxes[i], cover::core::EditBoxSettings::kContent);
    builtInPicture_ = form_->get(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture);
}

CoverWindow::~CoverWindow() = default;

void CoverWindow::reset()
{
    // Only what a cover changed is set back: setting the frame's picture
    // decodes it again.
    for (std::size_t i = 0; i < 6; ++i)
        if (std::exchange(textChanged_[i], false))
            form_->set(kBoxes[i], cover::core::EditBoxSettings::kContent, presets_[i]);
    if (std::exchange(pictureChanged_, false))
        form_->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, builtInPicture_);
}

QImage CoverWindow::render(const Request& request, QString& error)
{
    if (!form_) {
        error = QStringLiteral("the window can't be built");
        return {};
    }
    base::Bytes picture;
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

    // Whatever happens below, the next cover starts from the presets, and a
    // large picture's pixels are not kept between covers.
    struct ResetAfter {
        CoverWindow* window;
        ~ResetAfter() { window->reset(); }
    } resetAfter{this};

    // What a user does: rewrite the boxes, press 生成效果, load the picture.
    for (std::size_t i = 0; i < 6; ++i) {
        if (request.texts[i]) {
            form_->set(kBoxes[i], cover::core::EditBoxSettings::kContent, platform::toGbk(boxText(*request.texts[i])));
            textChanged_[i] = true;
        }
    }
    cover::compose(*form_);
    if (withPicture) {
        form_->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, std::move(picture));
        pictureChanged_ = true;
        // The window would show an empty frame; here that is an error that
        // says why (the bytes are taken back from the box only then).
        const auto* box = qobject_cast<const cover::PicBoxWidget*>(form_->control(base::entry::PicBox2)->widget());
        if (box && box->pictureKind() == cover::picture::Kind::None) {
            const auto held = form_->get(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture);
            const auto* bytes = std::get_if<base::Bytes>(&held);
            error = QStringLiteral("%1: %2").arg(pictureName,
                                                 QString::fromStdString(whyNotShown(bytes ? *bytes : base::Bytes())));
            return {};
        }
    }
    QApplication::processEvents();
    return app::canvasImage(*form_);
}

QImage renderCover(const Request& request, QString& error)
{
    CoverWindow window(request.skinned);
    return window.render(request, error);
}

QByteArray encodeCover(const QImage& cover, const char* format, QString& error)
{
    if (qstrcmp(format, "png") == 0)
        return encodePng(cover, error);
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

} // namespace app::render
