// The label text layout on arbitrary captions, rectangles and flags, with a
// made-up font whose advances come from the input too (zero-width characters
// included). Besides not crashing, the layout must hold a few promises, and
// so must the search for a size at which the caption fits.
//
// Input: u8 flags (bit 0 word wrap, bits 1-3 h-align - 2, bits 4-6 v-align - 2),
// i16 width, i16 height, u8 advance seed, then the caption as little-endian
// u16 code units taken as code points.
#include "cover/core/text_fit.h"
#include "cover/core/text_layout.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class SeededFont : public cover::core::GlyphSource {
public:
    explicit SeededFont(std::uint8_t seed)
        : seed_(seed)
    {
    }
    double advance(char32_t c) const override { return static_cast<double>((c * 7u + seed_) % 23u); }
    cover::core::LineMetrics lineMetrics() const override { return {static_cast<double>(seed_ % 13), 3}; }

private:
    std::uint8_t seed_;
};

// The same font at a pixel size: advances and ink in proportion, a glyph's
// ink reaching a little past its cell on either side for some seeds.
class SizedFont : public cover::core::GlyphSource {
public:
    SizedFont(std::uint8_t seed, int size)
        : base_(seed)
        , scale_(size / 32.0)
        , overhang_(seed % 3 == 0 ? 0.1 : 0)
    {
    }
    double advance(char32_t c) const override { return base_.advance(c) * scale_; }
    cover::core::LineMetrics lineMetrics() const override
    {
        const auto m = base_.lineMetrics();
        return {m.ascent * scale_, m.descent * scale_};
    }
    Ink ink(char32_t c) const override
    {
        const double a = advance(c);
        return {-overhang_ * a, (1 + overhang_) * a};
    }

private:
    SeededFont base_;
    double scale_;
    double overhang_;
};

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6)
        return 0;
    const std::uint8_t flagsByte = data[0];
    const auto width = static_cast<std::int16_t>(data[1] | data[2] << 8);
    const auto height = static_cast<std::int16_t>(data[3] | data[4] << 8);
    const SeededFont font(data[5]);
    std::u32string caption;
    for (std::size_t i = 6; i + 1 < size; i += 2)
        caption.push_back(static_cast<char32_t>(data[i] | data[i + 1] << 8));

    cover::core::TextFlags flags;
    flags.wordWrap = flagsByte & 1;
    flags.hAlign = ((flagsByte >> 1) & 7) - 2;
    flags.vAlign = ((flagsByte >> 4) & 7) - 2;
    const cover::core::TextLayout layout = cover::core::layoutText(caption, width, height, flags, font);

    std::size_t placed = 0;
    double previousTop = -1e300;
    for (const auto& line : layout.lines) {
        check(std::isfinite(line.top) && std::isfinite(line.baseline) && std::isfinite(line.width));
        // Lines go down the rectangle in order, one line height apart.
        if (flags.wordWrap)
            check(line.top > previousTop || layout.metrics.height() == 0);
        previousTop = line.top;
        double x = line.chars.empty() ? 0 : line.chars.front().x;
        for (const auto& pc : line.chars) {
            check(std::isfinite(pc.x) && pc.advance >= 0);
            check(std::abs(pc.x - x) < 1e-6); // each character after the one before
            x += pc.advance;
            check(pc.c != U'\r' && pc.c != U'\n'); // breaks never reach the drawing
        }
        placed += line.chars.size();
    }
    // Mnemonic marks and line breaks only ever take characters away.
    check(placed <= caption.size());
    check(layout.lines.size() <= caption.size());
    if (!flags.wordWrap)
        check(layout.lines.size() <= 1);

    // A size between the floor and the caption's own, and the caption not
    // cut at it unless it is its own size.
    const int fullSize = 1 + data[5] % 64;
    std::unique_ptr<SizedFont> fonts[65];
    auto glyphsAt = [&](int size) -> const cover::core::GlyphSource& {
        check(size >= 1 && size <= fullSize);
        if (!fonts[size])
            fonts[size] = std::make_unique<SizedFont>(data[5], size);
        return *fonts[size];
    };
    const auto fitted = cover::core::fitText(caption, width, height, flags, fullSize, true, glyphsAt);
    check(fitted.size >= cover::core::fitFloor(fullSize) && fitted.size <= fullSize);
    check(!fitted.cut || fitted.size == fullSize);
    const auto& at = glyphsAt(fitted.size);
    check(cover::core::isCut(cover::core::layoutText(caption, width, height, flags, at), width, height, flags.wordWrap,
                             at)
          == fitted.cut);
    return 0;
}
