// covermaker-render: writes the cover as the program's canvas shows it after
// 生成效果, for the given texts and illustration, as a PNG file. It needs no
// display: the window is built on the offscreen platform and never shown on
// a screen.
#include "app/identity.h"
#include "assets/cover_styles.h"
#include "render/output.h"
#include "render/renderer.h"

#include <QApplication>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace {

// The name put before usage errors; failure() writes the same name out itself.
constexpr const char* kProgram = "covermaker-render";

// Printed whole by -h or --help, which then exits with status 0.
constexpr const char* kUsage =
    "Usage: covermaker-render [options] -o COVER.png [APPROVAL SUBJECT VOLUME COURSE EDITORS PUBLISHER]\n"
    "\n"
    "Writes the cover as the program shows it after pressing \"生成效果\": the\n"
    "six texts in the order of the edit boxes, top to bottom; without texts,\n"
    "the boxes' preset texts. A line break in a text is one in the box.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE        the picture to write (560x816 pixels, or 1120x1632\n"
    "                           with --scale 2): JPEG\n"
    "                           (quality 92) for a name ending in .jpg or .jpeg,\n"
    "                           PNG for .png and any other name; - writes PNG to\n"
    "                           standard output. A file is replaced only once the\n"
    "                           new one is complete; a named pipe or a device is\n"
    "                           written directly\n"
    "  -t, --texts FILE         read the texts from a JSON file instead: an array\n"
    "                           of six strings, or an object with any of the keys\n"
    "                           approval, subject, volume, course, editors and\n"
    "                           publisher (the others keep their preset texts);\n"
    "                           a regular file of at most 1 MiB\n"
    "  -i, --illustration FILE  a picture file (JPEG, PNG, WebP, BMP, GIF, icon,\n"
    "                           cursor, PCX) for the illustration frame, as\n"
    "                           \"加载课本图片\" loads it\n"
    "      --fit                draw a text too long for its place smaller, down\n"
    "                           to 60 % of its size, rather than cut it\n"
    "      --scale N            1 (the default) or 2: the same cover drawn at\n"
    "                           twice the pixels across, sharp on a phone\n"
    "      --style NAME         the cover's look: 语文 (the default, yellow), 数学,\n"
    "                           英语, 物理, 化学 or 历史, each in its subject's\n"
    "                           colours with its pinyin across the top; the\n"
    "                           pinyin (shuxue, ...) names a style too\n"
    "      --no-skin            leave the start skin off (the strips of button-face\n"
    "                           colour at the cover's edges take the plain colour)\n"
    "  -h, --help               show this text\n"
    "      --version            show the version\n"
    "\n"
    "A text its place cuts (with --fit: even at 60 % of its size) is named on\n"
    "the error output; the cover is written all the same.\n"
    "\n"
    "Exit status:\n"
    "  0  the cover was written\n"
    "  1  it was not: a file could not be read or written, the illustration\n"
    "     can't be shown, or the cover could not be made (the skin engine\n"
    "     could not be loaded, for one)\n"
    "  2  bad usage\n";

// Reports on the error output in the local 8-bit encoding and gives exit status 1, so a caller can
// write return failure(...).
int failure(const QString& message)
{
    std::fprintf(stderr, "covermaker-render: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The same for a named file; both strings go out as raw bytes, unconverted.
int failure(const std::string& file, const std::string& message)
{
    std::fprintf(stderr, "covermaker-render: %s: %s\n", file.c_str(), message.c_str());
    return 1;
}

// The file format by the output name's extension, whatever its case.
const char* outputFormat(const std::string& output, bool& guessed)
{
    // guessed is reset first, so it ends true only when the name falls back to PNG without saying
    // .png.
    guessed = false;
    // Standard output always gets PNG and never counts as guessed.
    if (output == "-")
        return "png";
    const auto slash = output.rfind('/');
    const auto dot = output.rfind('.');
    // A dot before the last slash belongs to a folder name, so out.d/cover has an empty extension,
    // as does a name with no dot at all.
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : output.substr(dot);
    // Lowercased by hand, ASCII letters only, so COVER.JPG picks JPEG whatever the C locale.
    for (char& c : ext)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == ".jpg" || ext == ".jpeg")
        return "jpeg";
    // Anything that isn't JPEG is PNG, and only a name not ending in .png is flagged; e.g.
    // cover.webp gives png with guessed true.
    guessed = ext != ".png";
    return "png";
}

// An argument as text: the command line carries UTF-8.
bool decodeArgument(const char* arg, QString& out)
{
    // Invalid bytes come out as replacement characters but set hasError, which makes the result
    // false here.
    QStringDecoder decoder(QStringDecoder::Utf8);
    out = decoder(QByteArrayView(arg, static_cast<qsizetype>(std::strlen(arg))));
    return !decoder.hasError();
}

} // namespace

int main(int argc, char** argv)
{
    render::Request request;
    std::string textsFile;
    std::string output;
    std::string illustration;
    std::vector<const char*> positional;
    bool optionsEnded = false;
    // All arguments are parsed before startHeadless, so a usage error, --help or --version exits
    // without building the application.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& into) { return render::optionValue(argc, argv, i, into); };
        // A bare '-', anything after '--' and every argument not starting with '-' (an empty one
        // included) are texts.
        if (optionsEnded || a.empty() || a[0] != '-' || a == "-") {
            positional.push_back(argv[i]);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("covermaker-render %s\n", app::version());
            return 0;
        } else if (a == "-o" || a == "--output") {
            if (!value(output))
                return render::usageError(kProgram, a + " needs a file name");
        } else if (a == "-t" || a == "--texts") {
            if (!value(textsFile))
                return render::usageError(kProgram, a + " needs a file name");
        } else if (a == "-i" || a == "--illustration") {
            if (!value(illustration))
                return render::usageError(kProgram, a + " needs a file name");
        } else if (a == "--fit") {
            request.fit = true;
        } else if (a == "--scale") {
            std::string scale;
            if (!value(scale))
                return render::usageError(kProgram, a + " needs 1 or 2");
            if (scale != "1" && scale != "2")
                return render::usageError(kProgram, "--scale takes 1 or 2, not " + scale);
            // scale is exactly "1" or "2" here, so its first character gives the number.
            request.scale = scale[0] - '0';
        } else if (a == "--style") {
            std::string style;
            if (!value(style))
                return render::usageError(kProgram, a + " needs a name: " + assets::coverStyleNames());
            // No index means an unknown name, which is reported with the list of valid ones.
            const auto index = assets::findCoverStyle(style);
            if (!index)
                return render::usageError(
                    kProgram, "unknown style \"" + style + "\" (styles: " + assets::coverStyleNames() + ")");
            request.style = *index;
        } else if (a == "--no-skin") {
            request.skinned = false;
        } else {
            return render::usageError(kProgram, "unknown option " + a);
        }
    }
    // Checked only after the whole command line, so -o may come anywhere, even after the texts.
    if (output.empty())
        return render::usageError(kProgram, "no output file given (-o COVER.png)");
    // Texts go in as all six or none; e.g. five positional arguments stop here as bad usage.
    if (!positional.empty() && positional.size() != 6)
        return render::usageError(kProgram, "give all six texts or none, not " + std::to_string(positional.size()));
    if (!positional.empty() && !textsFile.empty())
        return render::usageError(kProgram, "give the texts either as arguments or in a JSON file, not both");
    // Each text fills request.texts in command-line order, the edit boxes' order from top to
    // bottom.
    for (std::size_t i = 0; i < positional.size(); ++i) {
        QString text;
        if (!decodeArgument(positional[i], text))
            return render::usageError(kProgram, "text " + std::to_string(i + 1) + " is not valid UTF-8");
        request.texts[i] = text;
    }

    // What would be a message box in the window goes to the error output,
    // with the exit status documented for a cover that can't be made.
    const auto application = render::startHeadless("covermaker-render", argv[0]);

    // File names go through Qt's file-name decoding, which Qt reverses when it opens them, instead
    // of the strict UTF-8 check the texts get.
    const QString outputPath = QFile::decodeName(output.c_str());
    request.output = outputPath;
    request.illustration = QFile::decodeName(illustration.c_str());
    // The JSON file is read before anything is drawn; a read or parse failure ends with status 1
    // and names the file.
    if (!textsFile.empty()) {
        std::string json, readError;
        if (!render::readTextsFile(textsFile, json, readError))
            return failure(textsFile, readError);
        // parseTextsJson returns a message; an empty one means success.
        const QString error = render::parseTextsJson(QByteArray::fromStdString(json), request.texts);
        if (!error.isEmpty())
            return failure(textsFile, error.toStdString());
    }
    bool guessed = false;
    // Only a warning: an unknown extension still gets a PNG, written under the name given.
    const char* format = outputFormat(output, guessed);
    if (guessed)
        std::fprintf(stderr, "covermaker-render: %s: writing PNG (the name ends in neither .png, .jpg nor .jpeg)\n",
                     output.c_str());

    QString error;
    // renderCover fills outcome, and only cutNotes reads it below.
    render::Outcome outcome;
    const QImage cover = render::renderCover(request, error, &outcome);
    // A null image is the only sign of failure; error may still be empty, hence the stock message.
    if (cover.isNull())
        return failure(error.isEmpty() ? QStringLiteral("the cover could not be drawn") : error);
    // Cut texts are reported but don't fail the run: the cover is still encoded and written.
    for (const std::string& note : render::cutNotes(outcome, request.fit))
        std::fprintf(stderr, "%s: %s\n", kProgram, note.c_str());

    QString encodeError;
    // Encoded in memory first, so an encoding failure returns before writeOutput is called and the
    // output is left alone.
    const QByteArray bytes = render::encodeCover(cover, format, encodeError);
    if (bytes.isEmpty())
        return failure(output, encodeError.toStdString());
    // writeOutput returns an empty string on success and the reason otherwise.
    const std::string writeError = render::writeOutput(
        output,
        std::span(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
    if (!writeError.empty())
        return failure(output == "-" ? std::string("standard output") : output, writeError);
    return 0;
}
