// makeskins <themes-dir> <output-dir>
// Draws every theme (*.json) and writes it as Skin<number>.she. The output
// depends only on the theme files: the same themes give the same bytes.
#include "draw.h"
#include "skin/core/skin_file.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <set>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: makeskins <themes-dir> <output-dir>\n");
        return 2;
    }
    const QDir themes(QString::fromLocal8Bit(argv[1]));
    const QDir out(QString::fromLocal8Bit(argv[2]));
    std::set<int> numbers;
    int failures = 0;
    // Sorting by name fixes the processing and message order. Each failure is counted and the loop
    // moves on, so one run reports every bad theme.
    for (const QString& name : themes.entryList({"*.json"}, QDir::Files, QDir::Name)) {
        QString error;
        const auto theme = makeskins::loadTheme(themes.filePath(name), error);
        if (!theme) {
            std::fprintf(stderr, "makeskins: %s: %s\n", qPrintable(name), qPrintable(error));
            ++failures;
            continue;
        }
        // The number names the output file. A later theme repeating a number is rejected, and the
        // first one with that number is kept.
        if (!numbers.insert(theme->number).second) {
            std::fprintf(stderr, "makeskins: %s: number %d used twice\n", qPrintable(name), theme->number);
            ++failures;
            continue;
        }
        const skin::core::SkinData data = makeskins::render(*theme);
        if (!skin::core::metricsValid(data)) {
            std::fprintf(stderr, "makeskins: %s: metrics out of range\n", qPrintable(name));
            ++failures;
            continue;
        }
        // The packed bytes are decoded again before writing; a file that does not decode cleanly
        // is never written.
        const auto file = skin::core::pack(skin::core::writePayload(data));
        skin::core::SkinData check;
        if (file.empty() || skin::core::decodeSkin(file, check) != skin::core::SkinError::None) {
            std::fprintf(stderr, "makeskins: %s: does not read back\n", qPrintable(name));
            ++failures;
            continue;
        }
        QFile f(out.filePath(QString("Skin%1.she").arg(theme->number)));
        // Truncate removes any older, longer contents, and a short write counts as a failure.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || f.write(reinterpret_cast<const char*>(file.data()), static_cast<qint64>(file.size()))
                != static_cast<qint64>(file.size())) {
            std::fprintf(stderr, "makeskins: cannot write %s\n", qPrintable(f.fileName()));
            ++failures;
        }
    }
    // loadTheme accepts only numbers 1..33, so 33 distinct numbers means each one appears exactly
    // once. Any failure also gives exit code 1; 2 is kept for bad usage.
    if (numbers.size() != 33)
        std::fprintf(stderr, "makeskins: %zu themes, want 33\n", numbers.size());
    return failures == 0 && numbers.size() == 33 ? 0 : 1;
}
