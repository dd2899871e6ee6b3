// covermaker-render: writes the cover as the program's canvas shows it after
// 生成效果, for the given texts and illustration, as a PNG file. It needs no
// display: the window is built on the offscreen platform and never shown on
// a screen.
#include "app/render/renderer.h"
#include "app/identity.h"
#include "platform/fatal.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QFile>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Printed whole to stdout by -h. The exit statuses it lists match usageError (2), failure (1) and
// main's successful returns (0).
constexpr const char* kUsage =
    "Usage: covermaker-render [options] -o COVER.png [APPROVAL SUBJECT VOLUME COURSE EDITORS PUBLISHER]\n"
    "\n"
    "Writes the cover as the program shows it after pressing \"生成效果\": the\n"
    "six texts in the order of the edit boxes, top to bottom; without texts,\n"
    "the boxes' preset texts. A line break in a text is one in the box.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE        the PNG file to write (560x816 pixels)\n"
    "  -t, --texts FILE         read the texts from a JSON file instead: an array\n"
    "                           of six strings, or an object with any of the keys\n"
    "                           approval, subject, volume, course, editors and\n"
    "                           publisher (the others keep their preset texts)\n"
    "  -i, --illustration FILE  a picture file (JPEG, BMP, icon, cursor, GIF, PCX)\n"
    "                           for the illustration frame, as \"加载课本图片\"\n"
    "                           loads it\n"
    "      --no-skin            leave the start skin off (the strips of button-face\n"
    "                           colour at the cover's edges take the plain colour)\n"
    "  -h, --help               show this text\n"
    "      --version            show the version\n"
    "\n"
    "Exit status: 0 written, 1 a file could not be read or written, 2 bad usage.\n";

// Used for every bad command line: prints the message plus a pointer to --help on stderr, and
// gives exit status 2.
int usageError(const std::string& message)
{
    std::fprintf(stderr, "covermaker-render: %s\nTry 'covermaker-render --help'.\n", message.c_str());
    return 2;
}

// Used for files that cannot be read or written, and for a cover that cannot be drawn. toLocal8Bit
// renders the message in the terminal's local encoding.
int failure(const QString& message)
{
    std::fprintf(stderr, "covermaker-render: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// An argument as text: the command line carries UTF-8.
bool decodeArgument(const char* arg, QString& out)
{
    // A fresh decoder is made for each argument. hasError reports any invalid byte sequence, so a
    // malformed text is refused rather than passed on with replacement characters.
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
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument as the option's value and skips past it. It returns false when
        // the option is the last argument; for example, a final "-o" leaves output empty and ends
        // in a usage error.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return true;
        };
        // An argument counts as a text when it does not start with '-', is empty, is a lone '-',
        // or comes anywhere after '--'. A text that itself begins with '-' must therefore follow
        // '--'.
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
                return usageError(a + " needs a file name");
        } else if (a == "-t" || a == "--texts") {
            if (!value(textsFile))
                return usageError(a + " needs a file name");
        } else if (a == "-i" || a == "--illustration") {
            if (!value(illustration))
                return usageError(a + " needs a file name");
        } else if (a == "--no-skin") {
            request.skinned = false;
        } else {
            return usageError("unknown option " + a);
        }
    }
    if (output.empty())
        return usageError("no output file given (-o COVER.png)");
    // Zero texts are allowed and keep the preset texts or the JSON file's texts. Any other count
    // except six is refused: three, for example, gives "not 3".
    if (!positional.empty() && positional.size() != 6)
        return usageError("give all six texts or none, not " + std::to_string(positional.size()));
    if (!positional.empty() && !textsFile.empty())
        return usageError("give the texts either as arguments or in a JSON file, not both");
    // Texts fill request.texts in argument order, approval first and publisher last, as the usage
    // line lists them.
    for (std::size_t i = 0; i < positional.size(); ++i) {
        QString text;
        if (!decodeArgument(positional[i], text))
            return usageError("text " + std::to_string(i + 1) + " is not valid UTF-8");
        request.texts[i] = text;
    }

    // No display is needed or used, and the canvas is drawn at its own
    // pixel size whatever scaling the caller's desktop asks for.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // These environment changes must come before the QApplication below is constructed, because
    // the toolkit reads them at start-up. The platform theme variable is cleared along with the
    // scaling ones.
    for (const char* v : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING", "QT_QPA_PLATFORMTHEME"})
        ::unsetenv(v);
    // The toolkit's notes about the offscreen platform (no raise(), no
    // runtime directory...) are noise on a command line; real errors stay.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // Debug, info and warning messages are dropped. Critical and fatal ones are printed with
        // the program's prefix.
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "covermaker-render: %s\n", message.toLocal8Bit().constData());
    });
    // The toolkit gets only the program name, so it never sees or strips the options handled
    // above. qtArgc and qtArgv are declared before the application, so they outlive it, as
    // QApplication requires.
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication application(qtArgc, qtArgv);
    // Runs the same application setup as the program, which needs the QApplication to exist first.
    app::setUpApplication();
    // What would be a message box in the window goes to the error output.
    platform::setFatalErrorHandler([](const std::string& gbk) {
        // Fatal messages arrive as GBK bytes and are converted to UTF-8 for the terminal.
        std::fprintf(stderr, "covermaker-render: %s\n", platform::gbkToUtf8(gbk).c_str());
    });

    // decodeName turns the file names from the command line into paths using the local file name
    // encoding, unlike the texts, which must be UTF-8.
    const QString outputPath = QFile::decodeName(output.c_str());
    request.output = outputPath;
    request.illustration = QFile::decodeName(illustration.c_str());
    if (!textsFile.empty()) {
        QFile f(QFile::decodeName(textsFile.c_str()));
        if (!f.open(QIODevice::ReadOnly))
            return failure(QStringLiteral("%1: %2").arg(f.fileName(), f.errorString()));
        // Texts found in the file replace the presets in request.texts. A non-empty error string
        // means the file was refused.
        const QString error = render::parseTextsJson(f.readAll(), request.texts);
        if (!error.isEmpty())
            return failure(QStringLiteral("%1: %2").arg(f.fileName(), error));
    }

    QString error;
    // A null image signals failure. The error text may still be empty, in which case a generic
    // message is printed.
    const QImage cover = render::renderCover(request, error);
    if (cover.isNull())
        return failure(error.isEmpty() ? QStringLiteral("the cover could not be drawn") : error);

    // Written whole or not at all: a failed write leaves any earlier file.
    QSaveFile file(outputPath);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("%1: %2").arg(outputPath, file.errorString()));
    // The format is fixed to PNG, whatever extension the output file name has.
    QImageWriter writer(&file, "png");
    if (!writer.write(cover)) {
        // Cancelling discards the temporary file, so the target stays untouched and no commit
        // follows.
        file.cancelWriting();
        return failure(QStringLiteral("%1: %2").arg(outputPath, writer.errorString()));
    }
    // Only commit moves the finished file into place; a failure here also leaves any earlier file
    // as it was.
    if (!file.commit())
        return failure(QStringLiteral("%1: %2").arg(outputPath, file.errorString()));
    return 0;
}
