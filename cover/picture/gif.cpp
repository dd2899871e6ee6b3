// GIF files: a logical screen, then blocks until the trailer 0x3B.
//
//   47 49 46 38 39 61          "GIF89a"
//   02 00 02 00 80 00 00       screen 2x2; global palette of 2 colours follows
//   00 00 00  FF FF FF         palette: black, white
//   21 F9 04 05 0A 00 01 00    graphic control: disposal 1, transparent index 1, delay 10/100 s
//   2C 00 00 00 00 02 00 02 00 00   image at 0,0 of 2x2, no local palette, not interlaced
//   02 02 44 01 00             LZW minimum code size 2; one 2-byte sub-block; end of sub-blocks
//   3B                         trailer
//
// Each frame is drawn onto the screen (transparent at the start) and the
// result is kept as a full-screen picture; then the frame's disposal is
// applied before the next one: 2 clears its rectangle to transparent,
// 3 puts back what was there before it, anything else leaves it. The last
// frame is the screen itself, not a copy, and needs no disposal: a picture
// of one frame costs one screen, and disposal 3 saves only the rectangle it
// will put back.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace cover::picture::detail {
namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Reads the bytes of a chain of sub-blocks (a length byte, that many bytes,
// ... a zero length) as one stream.
class SubBlocks {
public:
    SubBlocks(base::ByteView bytes, std::size_t pos)
        : bytes_(bytes)
        , pos_(pos)
    {
    }

    bool next(std::uint8_t& out)
    {
        while (left_ == 0) {
            if (ended_ || pos_ >= bytes_.size()) {
                ended_ = true;
                return false;
            }
            left_ = bytes_[pos_++];
            if (left_ == 0) {
                ended_ = true;
                terminated_ = true;
                return false;
            }
        }
        if (pos_ >= bytes_.size()) {
            ended_ = true;
            left_ = 0;
            return false;
        }
        --left_;
        out = bytes_[pos_++];
        return true;
    }

    // Skips what is left of the chain; returns the position after it.
    std::size_t finish()
    {
        std::uint8_t ignored;
        while (!ended_) {
            if (left_ > 0) {
                const std::size_t step = std::min<std::size_t>(left_, bytes_.size() - std::min(pos_, bytes_.size()));
                pos_ += step;
                left_ = 0;
                if (pos_ >= bytes_.size())
                    ended_ = true;
            } else {
                next(ignored);
            }
        }
        return pos_;
    }

    bool terminated() const { return terminated_; }

private:
    base::ByteView bytes_;
    std::size_t pos_;
    std::size_t left_ = 0;
    bool ended_ = false;
    bool terminated_ = false;
};

// Where the pixels of one frame go: rows in file order (interlaced files
// store every 8th row from 0, every 8th from 4, every 4th from 2, then every
// 2nd from 1), clipped to the screen. A frame may be far bigger than the
// screen; runs of pixels that fall wholly outside it are stepped over without
// being written out one by one.
//
// The canvas may be a band of the screen's rows, starting at screen row
// bandTop: the rest is stepped over the same way. With `nextBand`, a plain
// frame's rows move on through the bands as they come: when a row lands
// below the band, nextBand hands the band on, readies the canvas for the
// next one and says its first screen row (or -1: the screen has ended).
class FramePainter {
public:
    using NextBand = std::function<int()>;

    FramePainter(Frame& canvas, int left, int top, int width, int height, bool interlaced,
                 const std::array<std::uint32_t, 256>& palette, int transparent, int bandTop = 0,
                 NextBand nextBand = {}, int screenRows = -1)
        : canvas_(canvas)
        , nextBand_(interlaced ? NextBand() : std::move(nextBand))
        , bandTop_(bandTop)
        , screenRows_(nextBand_ ? screenRows : bandTop + canvas.height)
        , left_(left)
        , top_(top)
        , width_(width)
        , height_(height)
        , interlaced_(interlaced)
        , palette_(palette)
        , transparent_(transparent)
    {
        visibleCols_ = std::clamp(canvas.width - left, 0, width);
        if (width_ <= 0 || height_ <= 0 || !reachRow())
            done_ = true;
        else
            startRow();
    }

    bool done() const { return done_; }
    // Whether the coded data gave any pixel at all, shown or not.
    bool decodedAny() const { return decodedAny_; }

    // Paints one pixel; false once the frame is full.
    bool put(std::uint8_t index)
    {
        if (done_)
            return false;
        decodedAny_ = true;
        if (rowPixels_ && col_ < visibleCols_ && index != transparent_)
            rowPixels_[left_ + col_] = palette_[index];
        if (++col_ == width_)
            nextRow();
        return !done_;
    }

    // Whether any of the next n pixels lands on the screen.
    bool anyVisible(std::size_t n) const
    {
        Position p{row_, col_, pass_};
        while (n > 0) {
            if (p.row >= height_)
                return false;
            if (rowReachable(p.row) && p.col < visibleCols_)
                return true;
            const std::size_t inRow = static_cast<std::size_t>(width_ - p.col);
            if (n <= inRow)
                return false;
            n -= inRow;
            p.col = 0;
            step(p);
        }
        return false;
    }

    // Moves past n pixels without painting them.
    void skip(std::size_t n)
    {
        decodedAny_ = decodedAny_ || (n > 0 && !done_);
        while (n > 0 && !done_) {
            const std::size_t inRow = static_cast<std::size_t>(width_ - col_);
            if (n < inRow) {
                col_ += static_cast<int>(n);
                return;
            }
            n -= inRow;
            nextRow();
        }
    }

private:
    struct Position {
        int row, col, pass;
    };

    void step(Position& p) const
    {
        static constexpr int kStart[4] = {0, 4, 2, 1};
        static constexpr int kStep[4] = {8, 8, 4, 2};
        if (!interlaced_) {
            ++p.row;
            return;
        }
        p.row += kStep[p.pass];
        while (p.row >= height_ && p.pass < 3) {
            ++p.pass;
            p.row = kStart[p.pass];
        }
    }

    // Where frame row `row` lands in the canvas (may lie outside it).
    std::int64_t canvasRow(int row) const { return static_cast<std::int64_t>(top_) + row - bandTop_; }
    bool rowVisible(int row) const { return canvasRow(row) >= 0 && canvasRow(row) < canvas_.height; }
    bool pastBottom(int row) const { return canvasRow(row) >= canvas_.height; }
    // Whether the row can still show: in this band, or in one still to come.
    bool rowReachable(int row) const
    {
        return canvasRow(row) >= 0 && static_cast<std::int64_t>(top_) + row < screenRows_;
    }

    // A plain frame's rows run downwards: a row below the band moves the
    // bands on to it; past the screen's bottom nothing more can show.
    bool reachRow()
    {
        if (interlaced_)
            return true;
        while (pastBottom(row_)) {
            const int next = nextBand_ ? nextBand_() : -1;
            if (next < 0)
                return false;
            bandTop_ = next;
        }
        return true;
    }

    void nextRow()
    {
        col_ = 0;
        Position p{row_, col_, pass_};
        step(p);
        row_ = p.row;
        pass_ = p.pass;
        if (row_ >= height_ || !reachRow())
            done_ = true;
        else
            startRow();
    }

    void startRow()
    {
        rowPixels_ = rowVisible(row_)
            ? canvas_.pixels.data() + static_cast<std::size_t>(canvasRow(row_)) * canvas_.width
            : nullptr;
    }

    Frame& canvas_;
    NextBand nextBand_;
    int bandTop_;
    std::int64_t screenRows_; // rows below this never show
    int left_, top_, width_, height_;
    bool interlaced_;
    const std::array<std::uint32_t, 256>& palette_;
    int transparent_;
    int visibleCols_ = 0;
    int row_ = 0;
    int col_ = 0;
    int pass_ = 0;
    std::uint32_t* rowPixels_ = nullptr;
    bool done_ = false;
    bool decodedAny_ = false;
};

// Variable-length LZW as GIF uses it: codes of minCodeSize+1 bits up to 12,
// least significant bit first; a clear code resets the table, the code after
// it ends the data. A code the table can't have yet ends the frame early;
// the pixels so far stay. A string is only spelled out when some of it shows.
void decodeLzw(SubBlocks& in, int minCodeSize, FramePainter& out)
{
    std::array<std::uint16_t, kTableSize> prefix;
    std::array<std::uint8_t, kTableSize> suffix;
    std::array<std::uint8_t, kTableSize> first;
    std::array<std::uint16_t, kTableSize> length;
    std::array<std::uint8_t, kTableSize + 1> stack;
    const int clear = 1 << minCodeSize;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        suffix[i] = static_cast<std::uint8_t>(i);
        first[i] = static_cast<std::uint8_t>(i);
        length[i] = 1;
    }
    int width = minCodeSize + 1;
    int next = clear + 2;
    int prev = -1;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;

    while (!out.done()) {
        while (bitCount < width) {
            std::uint8_t b;
            if (!in.next(b))
                return;
            bitBuffer |= static_cast<std::uint32_t>(b) << bitCount;
            bitCount += 8;
        }
        const int code = static_cast<int>(bitBuffer & ((1u << width) - 1));
        bitBuffer >>= width;
        bitCount -= width;

        if (code == clear) {
            width = minCodeSize + 1;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (code == end)
            return;
        if (prev < 0) {
            if (code >= clear)
                return;
            out.put(static_cast<std::uint8_t>(code));
            prev = code;
            continue;
        }
        if (code > next || (code == next && next >= kTableSize))
            return;
        // code == next is the string being defined now: the previous string
        // plus its own first byte.
        const bool defining = code == next;
        const std::size_t n = defining ? length[prev] + 1u : length[code];
        const std::uint8_t head = defining ? first[prev] : first[code];
        if (next < kTableSize) {
            prefix[next] = static_cast<std::uint16_t>(prev);
            suffix[next] = head;
            first[next] = first[prev];
            length[next] = static_cast<std::uint16_t>(length[prev] + 1);
            ++next;
            if (next == (1 << width) && width < kMaxCodeBits)
                ++width;
        }
        prev = code;
        if (!out.anyVisible(n)) {
            out.skip(n);
            continue;
        }
        // Spelled backwards from the last byte.
        std::size_t k = 0;
        for (int c = code; k < n; c = prefix[c]) {
            stack[k++] = suffix[c];
            if (c < clear)
                break;
        }
        while (k > 0)
            if (!out.put(stack[--k]))
                return;
    }
}

struct Control {
    int delayCs = 0;
    int disposal = 0;
    int transparent = -1;
};

bool readPalette(base::ByteView bytes, std::size_t& pos, int entries, std::array<std::uint32_t, 256>& palette)
{
    if (bytes.size() - pos < static_cast<std::size_t>(entries) * 3)
        return false;
    palette.fill(kOpaqueBlack);
    for (int i = 0; i < entries; ++i, pos += 3)
        palette[i] = argb(0xFF, bytes[pos], bytes[pos + 1], bytes[pos + 2]);
    return true;
}

// A frame's rectangle clipped to the screen: all that painting it can change.
struct Rect {
    int x0, y0, x1, y1;
    Rect(const Frame& canvas, int left, int top, int width, int height)
        : x0(std::min(left, canvas.width))
        , y0(std::min(top, canvas.height))
        , x1(std::min(left + width, canvas.width))
        , y1(std::min(top + height, canvas.height))
    {
    }
    std::size_t columns() const { return static_cast<std::size_t>(x1 - x0); }
    std::ptrdiff_t at(const Frame& canvas, int y) const { return static_cast<std::ptrdiff_t>(y) * canvas.width + x0; }
};

void clearRect(Frame& canvas, const Rect& r)
{
    for (int y = r.y0; y < r.y1; ++y)
        std::fill_n(canvas.pixels.begin() + r.at(canvas, y), r.columns(), 0u);
}

// Disposal 3 puts back what lay under the frame; only its rectangle can have
// changed, so only that is saved.
std::vector<std::uint32_t> saveRect(const Frame& canvas, const Rect& r)
{
    std::vector<std::uint32_t> saved;
    saved.reserve(r.columns() * static_cast<std::size_t>(r.y1 - r.y0));
    for (int y = r.y0; y < r.y1; ++y)
        saved.insert(saved.end(), canvas.pixels.begin() + r.at(canvas, y),
                     canvas.pixels.begin() + r.at(canvas, y) + static_cast<std::ptrdiff_t>(r.columns()));
    return saved;
}

void restoreRect(Frame& canvas, const Rect& r, const std::vector<std::uint32_t>& saved)
{
    auto from = saved.begin();
    for (int y = r.y0; y < r.y1; ++y, from += static_cast<std::ptrdiff_t>(r.columns()))
        std::copy_n(from, r.columns(), canvas.pixels.begin() + r.at(canvas, y));
}

// Whether another image comes after the frame whose coded data starts at
// pos, before the trailer, the end of the bytes or anything the decoder
// stops at. Only then must the screen outlive the frame.
bool imageFollows(base::ByteView bytes, std::size_t pos)
{
    pos = SubBlocks(bytes, pos).finish();
    while (pos < bytes.size()) {
        const std::uint8_t block = bytes[pos++];
        if (block == 0x2C)
            return true;
        if (block != 0x21 || pos >= bytes.size())
            return false;
        pos = SubBlocks(bytes, pos + 1).finish();
    }
    return false;
}

struct FrameShape {
    int left, top, width, height;
    bool interlaced;
};

// The rows of the screen painted at a time when the first frame is fitted:
// at least this many pixels are held besides the fitted frame.
constexpr std::uint64_t kBandPixels = 1u << 20;
// An interlaced frame is decoded once for each band: at most this many.
constexpr std::uint64_t kMaxInterlacedBands = 8;

// The first frame alone, on a transparent screen, fitted to the options'
// size: the screen is painted a band of rows at a time and each band goes
// through the area scaler, so a vast screen never exists whole. A plain
// frame's rows come top first, so one decode fills the bands in turn. An
// interlaced frame has rows of every band in each of its passes: its coded
// data is decoded again for each band, which paints only its own rows, and
// its bands are larger so that there are at most kMaxInterlacedBands. A
// screen of up to kBandPixels is one band. The result is the whole screen
// scaled, to the bit.
Frame fittedFirstFrame(const SubBlocks& data, int minCodeSize, const FrameShape& f, int screenW, int screenH,
                       const std::array<std::uint32_t, 256>& palette, int transparent, const Options& options,
                       bool& decodedAny)
{
    AreaScaler scaler(screenW, screenH, options.fitWidth, options.fitHeight);
    const auto w = static_cast<std::uint64_t>(screenW), h = static_cast<std::uint64_t>(screenH);
    const std::uint64_t bandPixels =
        f.interlaced ? std::max(kBandPixels, (w * h + kMaxInterlacedBands - 1) / kMaxInterlacedBands) : kBandPixels;
    const int bandRows = static_cast<int>(std::clamp<std::uint64_t>(bandPixels / w, 1, h));
    Frame band;
    band.width = screenW;
    int y0 = 0;
    const auto start = [&](int top) {
        y0 = top;
        band.height = std::min(bandRows, screenH - y0);
        band.pixels.assign(static_cast<std::size_t>(band.width) * static_cast<std::size_t>(band.height), 0u);
    };
    const auto hand = [&] {
        for (int y = 0; y < band.height; ++y)
            scaler.push(band.pixels.data() + static_cast<std::size_t>(y) * band.width);
    };
    // Hands the band on and readies the next: its first row, or -1.
    const auto nextBand = [&]() -> int {
        hand();
        if (y0 + band.height >= screenH)
            return -1;
        start(y0 + band.height);
        return y0;
    };
    const std::int64_t frameBottom = static_cast<std::int64_t>(f.top) + f.height;
    const bool paints = f.width > 0 && f.height > 0;
    start(0);
    if (!f.interlaced) {
        if (paints) {
            SubBlocks in = data;
            FramePainter painter(band, f.left, f.top, f.width, f.height, false, palette, transparent, 0, nextBand,
                                 screenH);
            decodeLzw(in, minCodeSize, painter);
            decodedAny = decodedAny || painter.decodedAny();
        }
        // The band the frame ended in, and those below it, transparent.
        while (nextBand() >= 0) { }
        return scaler.take();
    }
    for (;;) {
        // Bands the frame does not reach stay transparent without a decode.
        if (paints && f.top < y0 + band.height && frameBottom > y0) {
            SubBlocks in = data;
            FramePainter painter(band, f.left, f.top, f.width, f.height, true, palette, transparent, y0);
            decodeLzw(in, minCodeSize, painter);
            decodedAny = decodedAny || painter.decodedAny();
        }
        if (nextBand() < 0)
            return scaler.take();
    }
}

} // namespace

ProbeResult probeGif(base::ByteView bytes, const Limits& limits)
{
    constexpr std::size_t kScreenHeader = 13;
    if (bytes.size() < kScreenHeader)
        return refused(Kind::Gif, Error::Truncated);
    if (bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
        return refused(Kind::Gif, Error::BadHeader);
    const int screenW = le16(bytes.data() + 6);
    const int screenH = le16(bytes.data() + 8);
    if (const Error e = checkSize(screenW, screenH, limits); e != Error::None)
        return refused(Kind::Gif, e);
    const std::uint64_t screenPixels = static_cast<std::uint64_t>(screenW) * static_cast<std::uint64_t>(screenH);
    if (screenPixels > std::max(kGifScreenFloor, kGifPixelsPerByte * bytes.size()) || limits.maxFrames < 1
        || screenPixels * 4 > limits.maxFrameBytes)
        return refused(Kind::Gif, Error::TooLarge);
    std::size_t pos = kScreenHeader;
    const std::uint8_t flags = bytes[10];
    if ((flags & 0x80) && bytes.size() - pos < static_cast<std::size_t>(2 << (flags & 7)) * 3)
        return refused(Kind::Gif, Error::Truncated);
    if (flags & 0x80)
        pos += static_cast<std::size_t>(2 << (flags & 7)) * 3;

    // The blocks as the decoder walks them, each frame's coded data stepped
    // over: the frames counted are those it would start to draw.
    int frames = 0;
    Error stop = Error::None;
    while (stop == Error::None) {
        if (pos >= bytes.size()) {
            stop = Error::Truncated;
            break;
        }
        const std::uint8_t block = bytes[pos++];
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            if (pos >= bytes.size()) {
                stop = Error::Truncated;
                break;
            }
            pos = SubBlocks(bytes, pos + 1).finish();
            continue;
        }
        if (block != 0x2C) {
            stop = Error::Corrupt;
            break;
        }
        if (bytes.size() - pos < 9) {
            stop = Error::Truncated;
            break;
        }
        const std::uint8_t imageFlags = bytes[pos + 8];
        pos += 9;
        if (imageFlags & 0x80) {
            const std::size_t paletteBytes = static_cast<std::size_t>(2 << (imageFlags & 7)) * 3;
            if (bytes.size() - pos < paletteBytes) {
                stop = Error::Truncated;
                break;
            }
            pos += paletteBytes;
        }
        if (pos >= bytes.size()) {
            stop = Error::Truncated;
            break;
        }
        const int minCodeSize = bytes[pos++];
        if (minCodeSize < 1 || minCodeSize >= kMaxCodeBits) {
            stop = Error::Corrupt;
            break;
        }
        ++frames;
        pos = SubBlocks(bytes, pos).finish();
    }
    if (frames == 0)
        return refused(Kind::Gif, stop == Error::None ? Error::Corrupt : stop);
    return probed(Kind::Gif, screenW, screenH, frames);
}

Result decodeGif(base::ByteView bytes, const Options& options)
{
    constexpr std::size_t kScreenHeader = 13;
    if (bytes.size() < kScreenHeader)
        return failure(Error::Truncated);
    if (bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
        return failure(Error::BadHeader);
    const int screenW = le16(bytes.data() + 6);
    const int screenH = le16(bytes.data() + 8);
    if (const Error e = checkSize(screenW, screenH, options.limits); e != Error::None)
        return failure(e);
    const std::uint64_t screenPixels = static_cast<std::uint64_t>(screenW) * static_cast<std::uint64_t>(screenH);
    // An LZW code stands for at most 4096 pixels: a screen far bigger than the
    // file could ever paint is refused before it is allocated.
    if (screenPixels > std::max(kGifScreenFloor, kGifPixelsPerByte * bytes.size()))
        return failure(Error::TooLarge);
    const std::uint64_t frameBytes = screenPixels * 4;

    const std::uint8_t flags = bytes[10];
    std::size_t pos = kScreenHeader;
    std::array<std::uint32_t, 256> global;
    global.fill(kOpaqueBlack);
    if (flags & 0x80) {
        if (!readPalette(bytes, pos, 2 << (flags & 7), global))
            return failure(Error::Truncated);
    }

    Picture picture;
    picture.kind = Kind::Gif;
    picture.width = screenW;
    picture.height = screenH;
    Frame canvas;
    canvas.width = screenW;
    canvas.height = screenH;
    // Made when the first frame is drawn on it: a still picture fitted to a
    // size never has the whole screen.
    std::uint64_t kept = 0;
    Control control;
    Error stop = Error::None;
    bool decodedAny = false;

    while (stop == Error::None) {
        if (pos >= bytes.size()) {
            stop = Error::Truncated; // no trailer: what was read stays
            break;
        }
        const std::uint8_t block = bytes[pos++];
        if (block == 0x3B)
            break;
        if (block == 0x21) {
            if (pos >= bytes.size()) {
                stop = Error::Truncated;
                break;
            }
            const std::uint8_t label = bytes[pos++];
            if (label == 0xF9 && pos + 5 <= bytes.size() && bytes[pos] >= 4) {
                const std::uint8_t packed = bytes[pos + 1];
                control.disposal = (packed >> 2) & 7;
                control.delayCs = le16(bytes.data() + pos + 2);
                control.transparent = (packed & 1) ? bytes[pos + 4] : -1;
            } else if (label == 0x01) {
                control = Control{}; // a plain-text block used up the control
            }
            SubBlocks skip(bytes, pos);
            pos = skip.finish();
            continue;
        }
        if (block != 0x2C) {
            stop = Error::Corrupt;
            break;
        }

        // Image descriptor: left, top, width, height, flags.
        if (bytes.size() - pos < 9) {
            stop = Error::Truncated;
            break;
        }
        const int left = le16(bytes.data() + pos), top = le16(bytes.data() + pos + 2);
        const int width = le16(bytes.data() + pos + 4), height = le16(bytes.data() + pos + 6);
        const std::uint8_t imageFlags = bytes[pos + 8];
        pos += 9;
        std::array<std::uint32_t, 256> local;
        const std::array<std::uint32_t, 256>* palette = &global;
        if (imageFlags & 0x80) {
            if (!readPalette(bytes, pos, 2 << (imageFlags & 7), local)) {
                stop = Error::Truncated;
                break;
            }
            palette = &local;
        }
        if (pos >= bytes.size()) {
            stop = Error::Truncated;
            break;
        }
        const int minCodeSize = bytes[pos++];
        if (minCodeSize < 1 || minCodeSize >= kMaxCodeBits) {
            stop = Error::Corrupt;
            break;
        }
        if (static_cast<int>(picture.frames.size()) >= options.limits.maxFrames
            || kept + frameBytes > options.limits.maxFrameBytes) {
            stop = Error::TooLarge;
            break;
        }

        // The screen is kept as it is shown, and disposed of, only when a
        // later frame will be drawn on it; the last (or only) frame takes
        // the screen itself.
        const bool more = options.allFrames && static_cast<int>(picture.frames.size()) + 1 < options.limits.maxFrames
            && kept + 2 * frameBytes <= options.limits.maxFrameBytes && imageFollows(bytes, pos);
        const bool interlaced = (imageFlags & 0x40) != 0;
        const int delayMs = control.delayCs == 0 ? 50 : control.delayCs * 10;
        if (!options.allFrames && options.fitWidth > 0 && options.fitHeight > 0) {
            SubBlocks data(bytes, pos);
            Frame fitted = fittedFirstFrame(data, minCodeSize, FrameShape{left, top, width, height, interlaced},
                                            screenW, screenH, *palette, control.transparent, options, decodedAny);
            fitted.delayMs = delayMs;
            picture.frames.push_back(std::move(fitted));
            break;
        }
        if (canvas.pixels.empty())
            canvas.pixels.assign(screenPixels, 0u);
        const Rect rect(canvas, left, top, width, height);
        std::vector<std::uint32_t> before;
        if (more && control.disposal == 3)
            before = saveRect(canvas, rect);
        SubBlocks data(bytes, pos);
        FramePainter painter(canvas, left, top, width, height, interlaced, *palette, control.transparent);
        decodeLzw(data, minCodeSize, painter);
        decodedAny = decodedAny || painter.decodedAny();
        pos = data.finish();

        if (!more) {
            canvas.delayMs = delayMs;
            picture.frames.push_back(std::move(canvas));
            break;
        }
        Frame shown = canvas;
        shown.delayMs = delayMs;
        picture.frames.push_back(std::move(shown));
        kept += frameBytes;

        if (control.disposal == 2)
            clearRect(canvas, rect);
        else if (control.disposal == 3)
            restoreRect(canvas, rect, before);
        control = Control{};
    }

    if (picture.frames.empty())
        return failure(stop == Error::None ? Error::Corrupt : stop);
    // Frames whose coded data gave not one pixel (an invalid first code,
    // say) drew nothing: that is no picture, not an empty one.
    if (!decodedAny)
        return failure(Error::Corrupt, "no frame's image data decodes to a pixel");
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

} // namespace cover::picture::detail
