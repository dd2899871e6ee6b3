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
#include "cover/picture/picture.h"
#include "cover/picture_file.h"
#include "platform/fatal.h"
#include "platform/gbk.h"
#include "skin/load_skin.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace render {

namespace {

constexpr std::uint32_t kBoxes[6] = {base::entry::EditBox1, base::entry::EditBox2, base::entry::EditBox3,
                                     base::entry::EditBox4, base::entry::EditBox5, base::entry::EditBox6};

// The encode is most of what a new cover costs the server, and covers differ
// from one another only where their texts are: the background, the frame
// and the illustration are the same rows every time. So the image is
// deflated in bands of rows, each band a stream of its own ended by a full
// flush (byte-aligned, no history carried over), and the last cover's
// bands are kept: a band whose rows, and the row above them, are the same
// as then is copied, not deflated again. A band's deflated bytes depend on
// nothing but its own rows, so a copied band is exactly what deflating it
// again would give, and a cover's file is the same bytes in a server that
// has drawn a thousand covers and in a renderer that draws one.
//
// Each row is stored as its difference from the row above, packed by
// run-length matching: covers are large areas of one colour and lines of
// text, where that is several times quicker than trying every row filter
// and searching as zlib does by default, for files about a fifth larger.
// Run-length matches reach back one byte only, so cutting the stream into
// bands costs next to nothing in size.
class PngWriter {
public:
    PngWriter()
    {
        // Raw deflate (no zlib header): the bands are joined into one
        // stream, which gets its header and checksum here.
        if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, Z_RLE) == Z_OK)
            ready_ = true;
    }
    ~PngWriter()
    {
        if (ready_)
            deflateEnd(&stream_);
    }
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;

    QByteArray write(const QImage& cover, QString& error)
    {
        if (!ready_) {
            error = QStringLiteral("out of memory");
            return {};
        }
        const bool alpha = cover.hasAlphaChannel();
        const QImage rows = cover.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
        const std::size_t width = static_cast<std::size_t>(rows.width());
        const std::size_t height = static_cast<std::size_t>(rows.height());
        const std::size_t channels = alpha ? 4 : 3;
        const std::size_t rowBytes = width * channels;
        if (width == 0 || height == 0 || width > 0x7fffffff || height > 0x7fffffff) {
            error = QStringLiteral("the image is empty");
            return {};
        }
        // The last image's bands are worth comparing only if it had this
        // one's shape; a band is the same if its rows and the row above it
        // (which its first row is stored against) are.
        const bool sameShape =
            !previous_.isNull() && previous_.format() == rows.format() && previous_.size() == rows.size();
        const QImage previous = std::exchange(previous_, QImage());
        const std::size_t bands = (height + kBandRows - 1) / kBandRows;
        bands_.resize(bands);
        std::vector<unsigned char> current(rowBytes), above(rowBytes);
        uLong adler = adler32(0, nullptr, 0);
        std::size_t deflatedSize = 0;
        for (std::size_t b = 0; b < bands; ++b) {
            const std::size_t first = b * kBandRows;
            const std::size_t count = std::min(kBandRows, height - first);
            Band& band = bands_[b];
            if (!sameShape || !band.valid || !sameRows(rows, previous, first == 0 ? 0 : first - 1, first + count)) {
                band.valid = false;
                scratch_.resize(count * (rowBytes + 1));
                if (first == 0)
                    std::fill(above.begin(), above.end(), 0);
                else
                    unpackRow(rows, static_cast<int>(first - 1), alpha, above.data());
                for (std::size_t r = 0; r < count; ++r) {
                    unpackRow(rows, static_cast<int>(first + r), alpha, current.data());
                    unsigned char* out = scratch_.data() + r * (rowBytes + 1);
                    out[0] = 2; // "up": each byte less the one above it
                    for (std::size_t i = 0; i < rowBytes; ++i)
                        out[i + 1] = static_cast<unsigned char>(current[i] - above[i]);
                    current.swap(above);
                }
                if (!deflateBand(band)) {
                    error = QStringLiteral("the image could not be compressed");
                    return {};
                }
            }
            adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.filteredSize));
            deflatedSize += band.deflated.size();
        }
        previous_ = rows;

        // The zlib stream: header (deflate, 32 KiB window, the fastest
        // level), the bands, an empty final block, the checksum.
        static constexpr unsigned char kZlibHeader[2] = {0x78, 0x01};
        static constexpr unsigned char kLastBlock[2] = {0x03, 0x00};
        const std::size_t idatSize = sizeof kZlibHeader + deflatedSize + sizeof kLastBlock + 4;
        if (idatSize > 0x7fffffff) {
            error = QStringLiteral("the image is too large");
            return {};
        }

        QByteArray png;
        png.reserve(static_cast<qsizetype>(8 + 25 + 21 + 12 + idatSize + 12));
        png.append("\x89PNG\r\n\x1a\n", 8);
        unsigned char ihdr[13] = {};
        putBigEndian(ihdr, static_cast<std::uint32_t>(width));
        putBigEndian(ihdr + 4, static_cast<std::uint32_t>(height));
        ihdr[8] = 8; // bits per channel
        ihdr[9] = alpha ? 6 : 2; // RGBA or RGB; compression, filter, interlace 0
        appendChunk(png, "IHDR", ihdr, sizeof ihdr);
        // The resolution the image carries, as the toolkit's writer keeps it.
        if (cover.dotsPerMeterX() > 0 && cover.dotsPerMeterY() > 0) {
            unsigned char phys[9] = {};
            putBigEndian(phys, static_cast<std::uint32_t>(cover.dotsPerMeterX()));
            putBigEndian(phys + 4, static_cast<std::uint32_t>(cover.dotsPerMeterY()));
            phys[8] = 1; // per metre
            appendChunk(png, "pHYs", phys, sizeof phys);
        }

        unsigned char length[4];
        putBigEndian(length, static_cast<std::uint32_t>(idatSize));
        png.append(reinterpret_cast<const char*>(length), 4);
        const qsizetype idatStart = png.size();
        png.append("IDAT", 4);
        png.append(reinterpret_cast<const char*>(kZlibHeader), 2);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + idatStart), 6);
        for (const Band& band : bands_) {
            png.append(reinterpret_cast<const char*>(band.deflated.data()),
                       static_cast<qsizetype>(band.deflated.size()));
            crc = crc32_combine(crc, band.crc, static_cast<z_off_t>(band.deflated.size()));
        }
        unsigned char tail[6] = {kLastBlock[0], kLastBlock[1]};
        putBigEndian(tail + 2, static_cast<std::uint32_t>(adler));
        png.append(reinterpret_cast<const char*>(tail), sizeof tail);
        crc = crc32(crc, tail, sizeof tail);
        unsigned char crcBytes[4];
        putBigEndian(crcBytes, static_cast<std::uint32_t>(crc));
        png.append(reinterpret_cast<const char*>(crcBytes), 4);
        appendChunk(png, "IEND", nullptr, 0);
        return png;
    }

private:
    // Small enough that a line of text changes few bands beside its own,
    // large enough that the flush between bands costs little.
    static constexpr std::size_t kBandRows = 16;

    struct Band {
        std::vector<unsigned char> deflated; // ends byte-aligned, not final
        std::size_t filteredSize = 0; // the rows as stored, filter bytes included
        uLong adler = 0; // of those rows
        uLong crc = 0; // of `deflated`
        bool valid = false;
    };

    // Whether rows [from, to) of two images of one format and size hold
    // the same pixels.
    static bool sameRows(const QImage& a, const QImage& b, std::size_t from, std::size_t to)
    {
        const auto bytes = static_cast<std::size_t>(a.width()) * 4;
        for (std::size_t y = from; y < to; ++y)
            if (std::memcmp(a.constScanLine(static_cast<int>(y)), b.constScanLine(static_cast<int>(y)), bytes) != 0)
                return false;
        return true;
    }

    static void putBigEndian(unsigned char* out, std::uint32_t v)
    {
        out[0] = static_cast<unsigned char>(v >> 24);
        out[1] = static_cast<unsigned char>(v >> 16);
        out[2] = static_cast<unsigned char>(v >> 8);
        out[3] = static_cast<unsigned char>(v);
    }

    static void appendChunk(QByteArray& png, const char* type, const unsigned char* data, std::size_t size)
    {
        unsigned char length[4];
        putBigEndian(length, static_cast<std::uint32_t>(size));
        png.append(reinterpret_cast<const char*>(length), 4);
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        png.append(type, 4);
        if (size) {
            crc = crc32(crc, data, static_cast<uInt>(size));
            png.append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
        }
        unsigned char crcBytes[4];
        putBigEndian(crcBytes, static_cast<std::uint32_t>(crc));
        png.append(reinterpret_cast<const char*>(crcBytes), 4);
    }

    // One row as the file stores it: R, G, B (and A, not premultiplied).
    static void unpackRow(const QImage& rows, int y, bool alpha, unsigned char* out)
    {
        if (alpha) {
            std::memcpy(out, rows.constScanLine(y), static_cast<std::size_t>(rows.width()) * 4);
            return;
        }
        const auto* in = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
        for (int x = 0; x < rows.width(); ++x) {
            *out++ = static_cast<unsigned char>(qRed(in[x]));
            *out++ = static_cast<unsigned char>(qGreen(in[x]));
            *out++ = static_cast<unsigned char>(qBlue(in[x]));
        }
    }

    // Deflates the band's rows, held in scratch_.
    bool deflateBand(Band& band)
    {
        if (deflateReset(&stream_) != Z_OK)
            return false;
        band.deflated.resize(deflateBound(&stream_, static_cast<uLong>(scratch_.size())) + 16);
        stream_.next_in = scratch_.data();
        stream_.avail_in = static_cast<uInt>(scratch_.size());
        stream_.next_out = band.deflated.data();
        stream_.avail_out = static_cast<uInt>(band.deflated.size());
        // A full flush: byte-aligned, nothing of this band's history kept.
        if (deflate(&stream_, Z_FULL_FLUSH) != Z_OK || stream_.avail_in != 0 || stream_.avail_out == 0)
            return false;
        band.deflated.resize(band.deflated.size() - stream_.avail_out);
        band.filteredSize = scratch_.size();
        band.adler = adler32(adler32(0, nullptr, 0), scratch_.data(), static_cast<uInt>(scratch_.size()));
        band.crc = crc32(0, band.deflated.data(), static_cast<uInt>(band.deflated.size()));
        band.valid = true;
        return true;
    }

    z_stream stream_{};
    bool ready_ = false;
    // The last image written (shared, not copied) and its bands.
    QImage previous_;
    std::vector<Band> bands_;
    std::vector<unsigned char> scratch_;
};

// One writer per thread that writes covers (the server's drawing thread;
// the renderer's only one). It keeps the last cover and its deflated bands,
// about two megabytes.
QByteArray encodePng(const QImage& cover, QString& error)
{
    thread_local PngWriter writer;
    return writer.write(cover, error);
}

} // namespace

std::string cutKeys(const Outcome& outcome)
{
    std::string keys;
    for (int i : outcome.cut) {
        if (i < 0 || i >= 6)
            continue;
        if (!keys.empty())
            keys += ',';
        keys += kTextKeys[i];
    }
    return keys;
}

std::vector<std::string> cutNotes(const Outcome& outcome, bool fit)
{
    static constexpr const char* kWords[6] = {"the approval note", "the subject", "the volume number",
                                              "the course kind",   "the editors", "the publisher"};
    std::vector<std::string> notes;
    for (int i : outcome.cut) {
        if (i < 0 || i >= 6)
            continue;
        std::string note = std::string(kTextKeys[i]) + ": " + kWords[i] + " is cut: ";
        note += fit ? "it does not fit its place even at 60 % of its size"
                    : "it does not fit its place (--fit draws a long text smaller)";
        notes.push_back(std::move(note));
    }
    return notes;
}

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
        const int index = textKeyIndex(it.key().toStdString());
        if (index < 0)
            return QStringLiteral("unknown text \"%1\" (known: %2)")
                .arg(it.key(), QString::fromStdString(textKeyList()));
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
    if (form_ && !form_->window())
        form_.reset(); // a handler ended the window: nothing to draw with
    if (!form_)
        return;
    // Nobody sees this window: it is drawn only into the cover's image, and
    // a hidden window's widgets draw the same there. Shown (offscreen), each
    // caption a cover changes would also be painted into the window's own
    // buffer at once, as a label does for the window on screen: as much
    // again as drawing the cover.
    form_->window()->hide();
    // A cover is a still picture: an animation's first frame is all it
    // shows, so only that is decoded (the window's own box plays them).
    form_->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPlayAnimation, false);
    for (std::size_t i = 0; i < 6; ++i)
        presets_[i] = form_->get(kBoxes[i], cover::core::EditBoxSettings::kContent);
    builtInPicture_ = form_->get(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture);
}

CoverWindow::~CoverWindow() = default;

QString CoverWindow::presetText(std::size_t index) const
{
    if (!form_ || index >= presets_.size())
        return {};
    QString text = platform::fromGbk(base::asText(presets_[index]));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void CoverWindow::reset()
{
    // Only what a cover changed is set back: setting the frame's picture
    // decodes it again.
    for (std::size_t i = 0; i < 6; ++i)
        if (std::exchange(textChanged_[i], false))
            form_->set(kBoxes[i], cover::core::EditBoxSettings::kContent, presets_[i]);
    if (std::exchange(pictureChanged_, false))
        form_->set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, builtInPicture_);
    if (std::exchange(fitting_, false))
        app::setTextsShrinkToFit(*form_, false);
}

Drawn CoverWindow::draw(const Request& request)
{
    Drawn drawn;
    if (!form_) {
        drawn.error = QStringLiteral("the window can't be built");
        return drawn;
    }
    if (request.scale != 1 && request.scale != 2) {
        drawn.error = QStringLiteral("a cover is drawn at scale 1 or 2, not %1").arg(request.scale);
        return drawn;
    }
    base::Bytes picture;
    const bool withPicture = request.illustrationBytes || !request.illustration.isEmpty();
    if (request.illustrationBytes) {
        picture = *request.illustrationBytes;
        if (picture.empty()) {
            drawn.refusal.code = cover::picture::Error::FileEmpty;
            return drawn;
        }
    } else if (!request.illustration.isEmpty()) {
        // The window would show an empty frame for a file it can't read; on
        // the command line a wrong name is far likelier, so it is an error.
        cover::PictureFile file = cover::readPictureFile(request.illustration);
        if (file.refusal) {
            drawn.refusal = std::move(file.refusal);
            return drawn;
        }
        picture = std::move(file.bytes);
    }

    // Whatever happens below, the next cover starts from the presets, and a
    // large picture's pixels are not kept between covers.
    struct ResetAfter {
        CoverWindow* window;
        ~ResetAfter() { window->reset(); }
    } resetAfter{this};

    if (request.fit) {
        app::setTextsShrinkToFit(*form_, true);
        fitting_ = true;
    }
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
        // says why, as the box's own decode found it.
        const auto* box = qobject_cast<const cover::PicBoxWidget*>(form_->control(base::entry::PicBox2)->widget());
        if (box && box->pictureKind() == cover::picture::Kind::None) {
            drawn.refusal = box->refusal();
            if (!drawn.refusal)
                drawn.refusal.code = cover::picture::Error::Corrupt;
            return drawn;
        }
    }
    QApplication::processEvents();
    drawn.outcome.cut = app::cutTexts(*form_);
    drawn.cover = app::canvasImage(*form_, request.scale);
    return drawn;
}

QImage CoverWindow::render(const Request& request, QString& error, Outcome* outcome)
{
    Drawn drawn = draw(request);
    if (drawn.cover.isNull())
        error = failureMessage(drawn, pictureName(request));
    else if (outcome)
        *outcome = drawn.outcome;
    return std::move(drawn.cover);
}

QString pictureName(const Request& request)
{
    return request.illustrationBytes ? QStringLiteral("the picture") : request.illustration;
}

QString failureMessage(const Drawn& drawn, const QString& pictureName)
{
    if (!drawn.refusal)
        return drawn.error;
    // A file's refusal follows its name; a picture's, as before, too.
    return QStringLiteral("%1: %2").arg(pictureName, QString::fromStdString(cover::picture::describe(drawn.refusal)));
}

QImage renderCover(const Request& request, QString& error, Outcome* outcome)
{
    CoverWindow window(request.skinned);
    return window.render(request, error, outcome);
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

} // namespace render
