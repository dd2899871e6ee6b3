#include "text_layout.h"

#include <algorithm>
#include <cmath>

namespace cover::core {

namespace {

// Sums of advances are compared with the rectangle's width; a line of
// characters that exactly fills it must not be broken by rounding noise.
constexpr double kFitSlack = 1e-4;

struct Item {
    char32_t c;
    bool underlined;
};

bool isLineBreakChar(char32_t c)
{
    return c == U'\r' || c == U'\n';
}

// Characters a line may be wrapped after; at a wrap they hang past the edge
// and are dropped.
bool isSpace(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\u3000';
}

bool isEastAsian(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x2FDF) // radicals
        || (c >= 0x3000 && c <= 0x303F) // CJK symbols and punctuation
        || (c >= 0x3040 && c <= 0x30FF) // kana
        || (c >= 0x3100 && c <= 0x31FF) // bopomofo, kana extensions
        || (c >= 0x3400 && c <= 0x4DBF) // ideographs, extension A
        || (c >= 0x4E00 && c <= 0x9FFF) // ideographs
        || (c >= 0xAC00 && c <= 0xD7AF) // hangul syllables
        || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
        || (c >= 0xFE30 && c <= 0xFE4F) // compatibility forms
        || (c >= 0xFF00 && c <= 0xFFEF) // full- and half-width forms
        || (c >= 0x20000 && c <= 0x3FFFF); // ideographs, planes 2 and 3
}

// Punctuation that must not start a line.
bool isClosing(char32_t c)
{
    static constexpr std::u32string_view kClosing = U"，。、；：？！）」』】》〉〕］｝〗〙〛”’…‥—～・ー％‰℃,.;:?!)]}%"
                                                    U"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々〻゛゜ヽヾゝゞ";
    return kClosing.find(c) != std::u32string_view::npos;
}

// Punctuation that must not end a line.
bool isOpening(char32_t c)
{
    static constexpr std::u32string_view kOpening = U"（「『【《〈〔［｛〖〘〚“‘([{￥＄$";
    return kOpening.find(c) != std::u32string_view::npos;
}

// Mnemonics: a single '&' marks the next character, "&&" is one '&', and a
// '&' at the very end marks nothing.
std::vector<Item> resolveMnemonics(std::u32string_view caption)
{
    std::vector<Item> items;
    items.reserve(caption.size());
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != U'&') {
            items.push_back({caption[i], false});
            continue;
        }
        if (++i == caption.size())
            break;
        const char32_t next = caption[i];
        items.push_back({next, next != U'&' && !isLineBreakChar(next)});
    }
    return items;
}

double alignedLeft(double lineWidth, double width, std::int32_t hAlign)
{
    switch (hAlign) {
    case 1: return std::floor((width - lineWidth) / 2);
    case 2: return width - lineWidth;
    default: return 0;
    }
}

class LineBuilder {
public:
    LineBuilder(const GlyphSource& glyphs, double width, std::int32_t hAlign)
        : glyphs_(glyphs)
        , width_(width)
        , hAlign_(hAlign)
    {
    }

    LaidLine build(const Item* begin, const Item* end) const
    {
        LaidLine line;
        double x = 0;
        for (const Item* it = begin; it != end; ++it) {
            if (isLineBreakChar(it->c)) {
                // Only a single-line layout gets here: CR LF (or a lone CR or
                // LF) shows as one space-wide gap.
                if (it->c == U'\r' && it + 1 != end && (it + 1)->c == U'\n')
                    ++it;
                const double a = glyphs_.advance(U' ');
                line.chars.push_back({U' ', x, a, false});
                x += a;
                continue;
            }
            const double a = glyphs_.advance(it->c);
            line.chars.push_back({it->c, x, a, it->underlined});
            x += a;
        }
        line.width = x;
        const double left = alignedLeft(x, width_, hAlign_);
        for (auto& pc : line.chars)
            pc.x += left;
        return line;
    }

private:
    const GlyphSource& glyphs_;
    double width_;
    std::int32_t hAlign_;
};

// Breaks one paragraph (no line breaks inside) into lines no wider than
// `width`, as far as its words allow. Appends [begin, end) index pairs.
void wrapParagraph(const std::vector<Item>& items, std::size_t begin, std::size_t end, double width,
                   const GlyphSource& glyphs, std::vector<std::pair<std::size_t, std::size_t>>& out)
{
    if (begin == end) {
        out.emplace_back(begin, end);
        return;
    }
    std::size_t pos = begin;
    while (pos < end) {
        // The last place the line could end so far: the line would end at
        // `cutEnd` and the next one start at `cutNext`.
        std::size_t cutEnd = pos, cutNext = pos;
        std::size_t spaceRun = pos;
        double x = 0;
        std::size_t i = pos;
        bool wrapped = false;
        while (i < end) {
            const char32_t c = items[i].c;
            if (isSpace(c)) {
                if (i == pos || !isSpace(items[i - 1].c))
                    spaceRun = i;
                x += glyphs.advance(c);
                ++i;
                if (spaceRun > pos) {
                    cutEnd = spaceRun;
                    cutNext = i;
                }
                continue;
            }
            if (i > pos && !isSpace(items[i - 1].c) && mayBreakBetween(items[i - 1].c, c)) {
                cutEnd = i;
                cutNext = i;
            }
            const double a = glyphs.advance(c);
            if (i > pos && x + a > width + kFitSlack) {
                if (cutEnd == pos) // one word wider than the line: break it here
                    cutEnd = cutNext = i;
                wrapped = true;
                break;
            }
            x += a;
            ++i;
        }
        if (!wrapped)
            cutEnd = cutNext = end;
        out.emplace_back(pos, cutEnd);
        pos = cutNext;
    }
}

} // namespace

bool mayBreakBetween(char32_t before, char32_t after)
{
    if (isOpening(before) || isClosing(after))
        return false;
    return isEastAsian(before) || isEastAsian(after);
}

TextLayout layoutText(std::u32string_view caption, double width, double height, const TextFlags& flags,
                      const GlyphSource& glyphs)
{
    TextLayout layout;
    layout.metrics = glyphs.lineMetrics();
    const std::vector<Item> items = resolveMnemonics(caption);
    if (items.empty())
        return layout;
    const LineBuilder builder(glyphs, width, flags.hAlign);
    const double lineHeight = layout.metrics.height();

    if (!flags.wordWrap) {
        LaidLine line = builder.build(items.data(), items.data() + items.size());
        switch (flags.vAlign) {
        case 1: line.top = std::floor((height - lineHeight) / 2); break;
        case 2: line.top = height - lineHeight; break;
        default: line.top = 0; break;
        }
        line.baseline = line.top + layout.metrics.ascent;
        layout.lines.push_back(std::move(line));
        return layout;
    }

    // Paragraphs end at CR LF, or at a CR or LF alone.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= items.size(); ++i) {
        if (i < items.size() && !isLineBreakChar(items[i].c))
            continue;
        wrapParagraph(items, start, i, width, glyphs, spans);
        if (i + 1 < items.size() && items[i].c == U'\r' && items[i + 1].c == U'\n')
            ++i;
        start = i + 1;
    }
    // A caption that ends with a line break has no line after it: the break
    // ends the last line rather than opening an empty one.
    if (isLineBreakChar(items.back().c))
        spans.pop_back();

    double top = 0;
    for (const auto& [b, e] : spans) {
        LaidLine line = builder.build(items.data() + b, items.data() + e);
        line.top = top;
        line.baseline = top + layout.metrics.ascent;
        layout.lines.push_back(std::move(line));
        top += lineHeight;
    }
    return layout;
}

} // namespace cover::core
