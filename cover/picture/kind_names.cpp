/*
 * Every listing of the picture kinds is built from the one constant table kNames, and its order is
 * the order of every result. extensionsOf splits a kind's ';' list, and patterns turns the pieces
 * into "*.ext" globs. kindsInWords, kindLetters and dialogFilter each walk the table once or twice
 * and join names, letters, or labels and globs into one string.
 */
#include "kind_names.h"

#include <cstring>
#include <vector>

namespace cover::picture {

namespace {

constexpr KindName kNames[] = {
    {"JPEG", "JPEG", "JPEG 图片", "jpg;jpeg;jpe;jfif"},
    {"PNG", "PNG", "PNG 图片", "png"},
    {"WebP", "WebP", "WebP 图片", "webp"},
    {"BMP", "BMP", "BMP 图片", "bmp;dib"},
    {"GIF", "GIF", "GIF 图片", "gif"},
    {"icon", "ICO", "图标", "ico"},
    {"cursor", "CUR", "光标", "cur"},
    {"PCX", "PCX", "PCX 图片", "pcx"},
};

// Splits on every ';' and keeps empty pieces: "a;;b" gives "a", "", "b", and an empty list gives
// one empty string. The result is never empty, so front() in kindsInWords always has an element.
std::vector<std::string> extensionsOf(const KindName& kind)
{
    std::vector<std::string> out;
    const std::string list = kind.extensions;
    std::size_t start = 0;
    for (;;) {
        const auto end = list.find(';', start);
        out.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return out;
        start = end + 1;
    }
}

// "*.a;*.b" with `separator` between the patterns.
std::string patterns(const KindName& kind, const char* separator)
{
    std::string out;
    for (const std::string& extension : extensionsOf(kind)) {
        if (!out.empty())
            out += separator;
        out += "*." + extension;
    }
    return out;
}

// "JPEG"/"JPEG" counts as named by its letters; "icon"/"ICO" does not.
bool namedByLetters(const KindName& kind)
{
    return std::strcmp(kind.name, kind.shortName) == 0;
}

} // namespace

std::span<const KindName> kindNames()
{
    return kNames;
}

std::string kindsInWords(bool extensions)
{
    std::vector<std::string> words;
    // Without `extensions` only the first pass keeps kinds, and it keeps all of them in table
    // order. With it, the first pass keeps the letter-named kinds and the second adds the
    // word-named ones with their first extension, "icon (.ico)".
    for (const bool lettersPass : {true, false}) {
        for (const KindName& kind : kNames) {
            if (extensions ? namedByLetters(kind) != lettersPass : !lettersPass)
                continue;
            std::string word = kind.name;
            if (extensions && !lettersPass)
                word += " (." + extensionsOf(kind).front() + ")";
            words.push_back(word);
        }
    }
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // Three words give "A, B or C"; a single word stands alone.
        if (i > 0)
            out += i + 1 == words.size() ? " or " : ", ";
        out += words[i];
    }
    return out;
}

std::string kindLetters()
{
    std::string out;
    for (const KindName& kind : kNames) {
        if (!out.empty())
            out += "、";
        out += kind.shortName;
    }
    return out;
}

std::string dialogFilter()
{
    std::string all;
    std::string each;
    for (const KindName& kind : kNames) {
        if (!all.empty())
            all += ';';
        all += patterns(kind, ";");
        // For PNG this appends "|PNG 图片 (*.png)|*.png". Description and pattern fields alternate,
        // with '|' between them.
        each += std::string("|") + kind.label + " (" + patterns(kind, " ") + ")|" + patterns(kind, ";");
    }
    return "图片文件|" + all + each + "|所有文件 (*)|*";
}

} // namespace cover::picture
