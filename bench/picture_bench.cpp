// Loading a JPEG into the 550x456 illustration frame: decode plus scale, as
// the picture box does it, side by side in one run with
//   (a) the bare libjpeg decode at the same DCT scale, rows read and thrown
//       away (the floor: the entropy decoding can't be skipped);
//   (b) Qt's QImageReader with setScaledSize(550x456);
//   (c) whole processes: vipsthumbnail --size 550x456! and djpeg -scale 1/8;
// and the box itself (set picture, then one paint). The pictures are made
// here: photo-like content (smooth gradients, shapes, noise) of about 0.4,
// 2, 12 and 48 megapixels, one progressive and one grey-scale.
//
// Printed per size: medians in milliseconds (wall clock and CPU time), the
// ratios of ours to (a) and (b), a first load in a fresh process (time and
// extra peak memory), and the quality of ours and of (b) against an exact
// area average of the full-size decode.
//
// Run it through bench/run.sh, or: bench --benchmark_filter=PictureLoad
#include "bench/child_process.h"
#include "cover/picboxwidget.h"
#include "cover/picture/decoders.h"
#include "cover/picture/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <malloc.h>
#include <time.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern "C" {
#include <jpeglib.h>
}
#include <spng.h>
#include <webp/encode.h>

extern char** environ;

namespace {

constexpr int kFrameW = 550, kFrameH = 456;

struct Sample {
    const char* name;
    int width, height;
    bool progressive, grey;
    int reps; // timed runs of each way
    base::Bytes jpeg;
    std::string path;
};

// ---- photo-like pictures ----------------------------------------------------

struct Rng {
    std::uint32_t s;
    std::uint32_t next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
};

struct Disc {
    double cx, cy, r; // fractions of the width
    int rgb[3];
};
struct Box {
    double x0, y0, x1, y1; // fractions
    int rgb[3];
};

// Separable gradients (cheap at 48 megapixels), a few shapes at places
// relative to the size, a patch of fine texture, and noise of a few levels
// like sensor grain: about as many bytes per pixel as a camera's photo.
// Photo-like rows, top first, as 8-bit RGB (or grey) samples handed to `take`.
void photoRows(int w, int h, bool grey, const std::function<void(const unsigned char* row)>& take)
{
    const Disc discs[] = {{0.30, 0.35, 0.18, {200, 60, 40}},
                          {0.72, 0.55, 0.12, {40, 120, 200}},
                          {0.55, 0.20, 0.06, {250, 230, 200}}};
    const Box boxes[] = {{0.08, 0.62, 0.40, 0.90, {60, 140, 70}}, {0.62, 0.08, 0.93, 0.28, {120, 90, 160}}};
    std::vector<float> gx(static_cast<std::size_t>(w) * 3), gy(static_cast<std::size_t>(h) * 3);
    for (int x = 0; x < w; ++x) {
        const double u = double(x) / w;
        gx[3 * x] = float(90 + 60 * std::sin(u * 5.1));
        gx[3 * x + 1] = float(70 + 50 * std::cos(u * 3.7 + 1));
        gx[3 * x + 2] = float(60 + 40 * std::sin(u * 7.3 + 2));
    }
    for (int y = 0; y < h; ++y) {
        const double v = double(y) / h;
        gy[3 * y] = float(40 * std::cos(v * 4.3));
        gy[3 * y + 1] = float(50 * std::sin(v * 6.1 + 0.5));
        gy[3 * y + 2] = float(60 * v);
    }
    Rng rng{0x9E3779B9u ^ static_cast<std::uint32_t>(w * 31 + h)};
    std::vector<unsigned char> row(static_cast<std::size_t>(w) * 3);
    std::vector<float> rgb(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                rgb[3 * x + k] = gx[3 * x + k] + gy[3 * y + k];
        // Shapes: spans of rows, with a one-pixel soft edge.
        for (const Disc& d : discs) {
            const double cy = d.cy * h, r = d.r * w, dy = y - cy;
            if (std::abs(dy) >= r)
                continue;
            const double half = std::sqrt(r * r - dy * dy), cx = d.cx * w;
            const int x0 = std::max(0, int(cx - half)), x1 = std::min(w - 1, int(cx + half));
            for (int x = x0; x <= x1; ++x) {
                const double shade = 0.75 + 0.25 * (1 - std::abs(x - cx) / (half + 1));
                for (int k = 0; k < 3; ++k)
                    rgb[3 * x + k] = float(d.rgb[k] * shade);
            }
        }
        for (const Box& b : boxes) {
            if (y < b.y0 * h || y >= b.y1 * h)
                continue;
            const int x0 = int(b.x0 * w), x1 = std::min(w, int(b.x1 * w));
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k)
                    rgb[3 * x + k] = float(b.rgb[k] + 30.0 * (x - x0) / (x1 - x0));
        }
        // Fine texture, like foliage or fabric, over the lower right part.
        if (y > h / 2)
            for (int x = w / 2; x < w; ++x) {
                const float t = float(18 * std::sin(x * 0.9) * std::sin(y * 1.3));
                for (int k = 0; k < 3; ++k)
                    rgb[3 * x + k] += t;
            }
        for (int x = 0; x < w; ++x) {
            const int noise = int(rng.next() % 19) - 9;
            if (grey) {
                const float l = 0.299f * rgb[3 * x] + 0.587f * rgb[3 * x + 1] + 0.114f * rgb[3 * x + 2];
                row[x] = static_cast<unsigned char>(std::clamp(int(l) + noise, 0, 255));
            } else {
                for (int k = 0; k < 3; ++k)
                    row[3 * x + k] = static_cast<unsigned char>(std::clamp(int(rgb[3 * x + k]) + noise, 0, 255));
            }
        }
        take(row.data());
    }
}

// Separable gradients (cheap at 48 megapixels), a few shapes at places
// relative to the size, a patch of fine texture, and noise of a few levels
// like sensor grain: about as many bytes per pixel as a camera's photo.
base::Bytes makeJpeg(int w, int h, bool progressive, bool grey)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&c, &out, &outSize);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 88, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    photoRows(w, h, grey, [&](const unsigned char* row) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(row)};
        jpeg_write_scanlines(&c, rows, 1);
    });
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    base::Bytes bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

// The same photo as 8-bit RGB, or RGBA with an alpha that fades from the
// centre to the edges (a cut-out, as pictures saved from the web often are).
std::vector<unsigned char> photoPixels(int w, int h, bool alpha)
{
    const int n = alpha ? 4 : 3;
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * n);
    int y = 0;
    photoRows(w, h, false, [&](const unsigned char* row) {
        unsigned char* out = px.data() + static_cast<std::size_t>(y) * w * n;
        for (int x = 0; x < w; ++x) {
            std::memcpy(out + x * n, row + 3 * x, 3);
            if (alpha) {
                const double dx = 2.0 * x / w - 1, dy = 2.0 * y / h - 1;
                out[x * n + 3] = static_cast<unsigned char>(std::clamp(int(255 * (1.3 - std::hypot(dx, dy))), 0, 255));
            }
        }
        ++y;
    });
    return px;
}

base::Bytes makePng(int w, int h, bool alpha)
{
    const std::vector<unsigned char> px = photoPixels(w, h, alpha);
    spng_ctx* enc = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_option(enc, SPNG_ENCODE_TO_BUFFER, 1);
    spng_set_option(enc, SPNG_IMG_COMPRESSION_LEVEL, 6);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(w);
    ihdr.height = static_cast<std::uint32_t>(h);
    ihdr.bit_depth = 8;
    ihdr.color_type = alpha ? SPNG_COLOR_TYPE_TRUECOLOR_ALPHA : SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(enc, &ihdr);
    base::Bytes bytes;
    if (spng_encode_image(enc, px.data(), px.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) == 0) {
        std::size_t size = 0;
        int error = 0;
        auto* out = static_cast<unsigned char*>(spng_get_png_buffer(enc, &size, &error));
        if (out)
            bytes.assign(out, out + size);
        std::free(out);
    }
    spng_ctx_free(enc);
    return bytes;
}

// Lossy, as photos are kept in WebP.
base::Bytes makeWebp(int w, int h, bool alpha)
{
    const std::vector<unsigned char> px = photoPixels(w, h, alpha);
    std::uint8_t* out = nullptr;
    const std::size_t size =
        alpha ? WebPEncodeRGBA(px.data(), w, h, w * 4, 80, &out) : WebPEncodeRGB(px.data(), w, h, w * 3, 80, &out);
    base::Bytes bytes(out, out + size);
    WebPFree(out);
    return bytes;
}

// ---- the ways of loading --------------------------------------------------------

cover::picture::Frame ours(base::ByteView bytes)
{
    cover::picture::Result r =
        cover::picture::decode(bytes, cover::PicBoxWidget::decodeOptions(1, QSize(kFrameW, kFrameH), true, true));
    if (!r.picture)
        return {};
    cover::picture::Frame& f = r.picture->frames.front();
    if (f.width == kFrameW && f.height == kFrameH)
        return std::move(f); // fitted while decoding
    return cover::picture::scaleArea(f, kFrameW, kFrameH);
}

// The DCT scale n/8 that produces a w x h output from this file.
int scaleFor(base::ByteView bytes, int w, int h);

// The floor: the library decodes at scale n/8 into one row, which is dropped.
void bareDecode(base::ByteView bytes, int scaleNum)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    d.scale_num = static_cast<unsigned>(scaleNum);
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(d.output_width) * d.output_components);
    JSAMPROW rows[1] = {row.data()};
    while (d.output_scanline < d.output_height)
        jpeg_read_scanlines(&d, rows, 1);
    benchmark::DoNotOptimize(row.data());
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
}

int scaleFor(base::ByteView bytes, int w, int h)
{
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    int found = 8;
    for (int n = 1; n <= 8; ++n) {
        d.scale_num = static_cast<unsigned>(n);
        d.scale_denom = 8;
        jpeg_calc_output_dimensions(&d);
        if (int(d.output_width) == w && int(d.output_height) == h) {
            found = n;
            break;
        }
    }
    jpeg_destroy_decompress(&d);
    return found;
}

// Ours as before the whole file went to libjpeg at once: 4096-byte blocks.
cover::picture::Frame oursInBlocks(base::ByteView bytes)
{
    cover::picture::Result r = cover::picture::detail::decodeJpegInBlocks(
        bytes, cover::PicBoxWidget::decodeOptions(1, QSize(kFrameW, kFrameH), true, true), 4096);
    if (!r.picture)
        return {};
    cover::picture::Frame& f = r.picture->frames.front();
    if (f.width == kFrameW && f.height == kFrameH)
        return std::move(f);
    return cover::picture::scaleArea(f, kFrameW, kFrameH);
}

QImage qtScaled(base::ByteView bytes, const char* format = "jpeg")
{
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setScaledSize(QSize(kFrameW, kFrameH));
    return reader.read();
}

// The picture box as the illustration frame: set the picture, paint once.
struct FrameBox {
    std::unique_ptr<QWidget> widget;
    cover::PicBoxWidget* box = nullptr;
    QImage canvas{kFrameW, kFrameH, QImage::Format_RGB32};

    FrameBox()
    {
        cover::core::PicBoxSettings s;
        s.displayMode = 1;
        const base::Bytes record = s.write();
        cover::CreateParams p;
        p.record = record;
        p.geometry = QRect(0, 0, kFrameW, kFrameH);
        box = dynamic_cast<cover::PicBoxWidget*>(cover::PicBoxWidget::create(p));
        widget.reset(box);
    }
    void load(const base::Bytes& bytes)
    {
        box->set(10, bytes);
        box->childHost()->render(&canvas);
    }
};

bool onPath(const char* tool)
{
    const std::string cmd = std::string("command -v ") + tool + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// Runs a whole process with its output thrown away; false if it failed.
bool runProcess(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ---- measuring --------------------------------------------------------------
//
// This machine is shared and often busy, so each way is timed both by the
// wall clock and by the CPU time of the whole process (every thread: Qt may
// scale on a pool of threads), and the ways take turns within each round.
//
// Fresh memory is costly here: a page touched for the first time takes
// some 25 microseconds in this virtual machine, against well under one on
// bare hardware, so a few MiB of new pages can outweigh the decoding. The
// in-process timings are of the steady state (the heap keeps what it
// freed, see BM_PictureLoad); what a first load pays, page faults
// included, is timed separately in a fresh process per load.

struct Timing {
    double wall = 0, cpu = 0;
};

double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

Timing timeOf(const std::function<void()>& run)
{
    const double c0 = cpuMilliseconds();
    const auto t0 = std::chrono::steady_clock::now();
    run();
    const auto t1 = std::chrono::steady_clock::now();
    return {std::chrono::duration<double, std::milli>(t1 - t0).count(), cpuMilliseconds() - c0};
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Series {
    std::vector<double> wall, cpu;
    void add(Timing t) { wall.push_back(t.wall), cpu.push_back(t.cpu); }
    double wallMedian() const { return median(wall); }
    double cpuMedian() const { return median(cpu); }
};

// An exact area average in double precision: each destination pixel is the
// mean of the source area under it, partial pixels weighted by the part
// covered.
std::vector<double> exactAreaAverage(const cover::picture::Frame& src, int w, int h)
{
    const auto weights = [](int from, int to) {
        // For each destination pixel: (first source pixel, weights...).
        std::vector<std::vector<std::pair<int, double>>> taps(static_cast<std::size_t>(to));
        const double step = double(from) / to;
        for (int j = 0; j < to; ++j) {
            const double lo = j * step, hi = (j + 1) * step;
            for (int i = int(std::floor(lo)); i < std::min(from, int(std::ceil(hi))); ++i) {
                const double cover = std::min(hi, i + 1.0) - std::max(lo, double(i));
                if (cover > 0)
                    taps[static_cast<std::size_t>(j)].push_back({i, cover / step});
            }
        }
        return taps;
    };
    const auto across = weights(src.width, w), down = weights(src.height, h);
    std::vector<double> mid(static_cast<std::size_t>(src.height) * w * 3);
    for (int y = 0; y < src.height; ++y)
        for (int x = 0; x < w; ++x) {
            double acc[3] = {0, 0, 0};
            for (auto [i, wt] : across[static_cast<std::size_t>(x)]) {
                const std::uint32_t p = src.pixels[static_cast<std::size_t>(y) * src.width + i];
                acc[0] += wt * ((p >> 16) & 0xFF);
                acc[1] += wt * ((p >> 8) & 0xFF);
                acc[2] += wt * (p & 0xFF);
            }
            std::copy(acc, acc + 3, mid.begin() + (static_cast<std::ptrdiff_t>(y) * w + x) * 3);
        }
    std::vector<double> out(static_cast<std::size_t>(w) * h * 3, 0.0);
    for (int y = 0; y < h; ++y)
        for (auto [i, wt] : down[static_cast<std::size_t>(y)])
            for (int k = 0; k < w * 3; ++k)
                out[static_cast<std::size_t>(y) * w * 3 + k] += wt * mid[static_cast<std::size_t>(i) * w * 3 + k];
    return out;
}

struct Quality {
    double psnr = NAN;
    int maxDiff = -1;
};

Quality compare(const std::vector<double>& exact, const std::function<std::uint32_t(int x, int y)>& pixel)
{
    double sq = 0;
    int maxDiff = 0;
    for (int y = 0; y < kFrameH; ++y)
        for (int x = 0; x < kFrameW; ++x) {
            const std::uint32_t p = pixel(x, y);
            const int got[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            for (int k = 0; k < 3; ++k) {
                const double want = exact[(static_cast<std::size_t>(y) * kFrameW + x) * 3 + k];
                const double d = got[k] - want;
                sq += d * d;
                maxDiff = std::max(maxDiff, int(std::lround(std::abs(d))));
            }
        }
    const double mse = sq / (double(kFrameW) * kFrameH * 3);
    return {mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse), maxDiff};
}

// ---- a first load, each way in a process of its own -------------------------
//
// The benchmark runs itself again with PICTURE_BENCH_CHILD=<way>:<file>.
// That process reads the file, makes ready what every load finds ready
// (Qt's image plugins), resets its peak resident size, loads the picture
// once and reports how far the peak rose above what it had before (the
// working memory of the load, beyond the file's bytes) and how long the
// load took. It does this before main(), so neither Qt's application
// object nor the benchmark library is in the figures.

[[maybe_unused]] const bool childRun = [] {
    const char* request = std::getenv("PICTURE_BENCH_CHILD");
    if (!request)
        return false;
    const std::string s(request);
    const std::size_t colon = s.find(':');
    const std::string way = s.substr(0, colon), path = s.substr(colon + 1);
    std::ifstream file(path, std::ios::binary);
    const base::Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::optional<QCoreApplication> app;
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    if (way == "qt") {
        app.emplace(argc, argv);
        (void)QImageReader::supportedImageFormats();
    }
    {
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    const long before = bench::statusKiB("VmRSS");
    long checksum = 0;
    const Timing t = timeOf([&] {
        if (way == "ours") {
            const cover::picture::Frame f = ours(bytes);
            checksum = f.pixels.empty() ? 0 : long(f.pixels[f.pixels.size() / 2]);
        } else if (way == "decode") {
            const cover::picture::Result r = cover::picture::decode(
                bytes, cover::PicBoxWidget::decodeOptions(1, QSize(kFrameW, kFrameH), true, false));
            checksum = r.picture ? r.picture->width : 0;
        } else if (way == "qt") {
            const QImage q = qtScaled(bytes);
            checksum = q.isNull() ? 0 : long(q.pixel(q.width() / 2, q.height() / 2));
        }
    });
    const long peak = bench::statusKiB("VmHWM");
    std::printf("%ld %.3f %ld\n", peak - before, t.wall, checksum);
    std::fflush(stdout);
    std::_Exit(checksum != 0 ? 0 : 1);
}();

struct FirstLoad {
    double extraKiB = NAN, ms = NAN;
};

FirstLoad firstLoadOnce(const std::string& way, const std::string& path)
{
    const std::optional<std::string> out = bench::runSelfWith("PICTURE_BENCH_CHILD=" + way + ":" + path);
    long kib = 0;
    double ms = 0;
    if (!out || std::sscanf(out->c_str(), "%ld %lf", &kib, &ms) != 2)
        return {};
    return {double(kib), ms};
}

// Medians over a few fresh processes.
FirstLoad firstLoad(const std::string& way, const std::string& path, int runs = 3)
{
    std::vector<double> kib, ms;
    for (int i = 0; i < runs; ++i) {
        const FirstLoad f = firstLoadOnce(way, path);
        kib.push_back(f.extraKiB);
        ms.push_back(f.ms);
    }
    return {median(kib), median(ms)};
}

// ---- the tables ---------------------------------------------------------------

std::string fmt(const char* f, double v)
{
    if (std::isnan(v))
        return "n/a";
    char b[64];
    std::snprintf(b, sizeof b, f, v);
    return b;
}

struct Row {
    const Sample* sample;
    int scale;
    Series ours, blocks, floor, qt, box, vips, djpeg;
    FirstLoad firstOurs, firstDecode, firstQt;
    Quality oursQ, qtQ;
};

void printTables(const std::vector<Row>& rows)
{
    std::printf("\nLoading a JPEG into the %dx%d frame, decode + scale; medians, ms\n", kFrameW, kFrameH);
    std::printf(
        "  ours: cover::picture::decode fitting the picture to the frame as it decodes, as the picture box calls it\n"
        "  blocks: ours as it was before, libjpeg fed 4096-byte blocks instead of the whole file\n"
        "  (a) floor: bare libjpeg decode at ours' DCT scale, rows dropped\n"
        "  (b) Qt: QImageReader + setScaledSize   box: the picture box, set picture + one paint\n"
        "  (c) whole processes, start-up and file reading included\n\n");
    std::printf("%-17s %5s %4s %3s | %8s %8s %8s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s | %8s %8s\n", "", "", "", "",
                "wall", "", "", "", "", "", "", "", "cpu", "", "", "", "", "(c)", "");
    std::printf("%-17s %5s %4s %3s | %8s %8s %8s %8s %8s %8s %7s %7s | %8s %8s %8s %7s %7s | %8s %8s\n", "picture",
                "MiB", "DCT", "N", "ours", "blocks", "(a)", "(b)Qt", "box", "blocks/a", "ours/a", "ours/b", "ours",
                "(a)", "blocks/a", "ours/a", "ours/b", "vips", "djpeg");
    for (const Row& r : rows) {
        const Sample& s = *r.sample;
        const double ow = r.ours.wallMedian(), aw = r.floor.wallMedian(), bw = r.qt.wallMedian();
        const double oc = r.ours.cpuMedian(), ac = r.floor.cpuMedian(), bc = r.qt.cpuMedian();
        const double kw = r.blocks.wallMedian(), kc = r.blocks.cpuMedian();
        std::printf("%-17s %5.1f %4s %3d | %8.2f %8.2f %8.2f %8.2f %8.2f %8.3f %7.3f %7.3f | %8.2f %8.2f %8.3f %7.3f "
                    "%7.3f | %8s %8s\n",
                    s.name, s.jpeg.size() / 1048576.0, (std::to_string(r.scale) + "/8").c_str(), s.reps, ow, kw, aw, bw,
                    r.box.wallMedian(), kw / aw, ow / aw, ow / bw, oc, ac, kc / ac, oc / ac, oc / bc,
                    fmt("%.1f", r.vips.wallMedian()).c_str(), fmt("%.1f", r.djpeg.wallMedian()).c_str());
    }
    std::printf("\nFirst load in a fresh process (medians of 3): extra peak memory above the file's bytes, MiB,\n"
                "and time, ms; quality against an exact area average of the full-size decode: PSNR, dB /\n"
                "largest difference, levels\n\n");
    std::printf("%-17s | %8s %8s %8s | %8s %8s %8s | %14s %14s\n", "picture", "ours", "decode", "(b)Qt", "ours ms",
                "decode", "(b)Qt", "ours quality", "(b)Qt quality");
    const auto mib = [](double kib) { return fmt("%.1f", kib / 1024.0); };
    for (const Row& r : rows)
        std::printf("%-17s | %8s %8s %8s | %8s %8s %8s | %8.1f / %-3d %8.1f / %-3d\n", r.sample->name,
                    mib(r.firstOurs.extraKiB).c_str(), mib(r.firstDecode.extraKiB).c_str(),
                    mib(r.firstQt.extraKiB).c_str(), fmt("%.1f", r.firstOurs.ms).c_str(),
                    fmt("%.1f", r.firstDecode.ms).c_str(), fmt("%.1f", r.firstQt.ms).c_str(), r.oursQ.psnr,
                    r.oursQ.maxDiff, r.qtQ.psnr, r.qtQ.maxDiff);
    std::printf(
        "\nTargets: ours/a <= 1.05 (1.02 at 48 MP) and ours/b <= 1.00 at every size; at most 16 MiB extra for 48 MP;\n"
        "quality >= 40 dB. vipsthumbnail writes its thumbnail in its own .v format; djpeg to /dev/null.\n");
    std::fflush(stdout);
}

void BM_PictureLoad(benchmark::State& state)
{
    // The heap keeps what it frees, in this process only, so the timings
    // below are of decoding and scaling, not of the first touch of pages.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    std::vector<Sample> samples = {
        {"0.4 MP", 732, 549, false, false, 21, {}, {}},
        {"2 MP progressive", 1632, 1224, true, false, 15, {}, {}},
        {"12 MP grey", 4000, 3000, false, true, 9, {}, {}},
        {"48 MP", 8000, 6000, false, false, 7, {}, {}},
    };
    // PICTURE_BENCH_DIR keeps the pictures there for a look; else a
    // temporary folder that goes at the end.
    const char* keep = std::getenv("PICTURE_BENCH_DIR");
    char dirTemplate[] = "/tmp/picture_bench.XXXXXX";
    const std::string dir = keep ? keep : (mkdtemp(dirTemplate) ? dirTemplate : "/tmp");
    if (keep)
        std::filesystem::create_directories(dir);
    struct Cleanup {
        std::string dir;
        ~Cleanup()
        {
            std::error_code ignored;
            if (!dir.empty())
                std::filesystem::remove_all(dir, ignored);
        }
    } cleanup{keep ? std::string() : dir};
    for (Sample& s : samples) {
        s.jpeg = makeJpeg(s.width, s.height, s.progressive, s.grey);
        s.path = dir + "/" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".jpg";
        std::ofstream(s.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(s.jpeg.data()), static_cast<std::streamsize>(s.jpeg.size()));
    }
    const bool haveVips = onPath("vipsthumbnail"), haveDjpeg = onPath("djpeg");
    FrameBox frameBox;

    for (auto _ : state) {
        std::vector<Row> rows;
        for (const Sample& s : samples) {
            Row row;
            row.sample = &s;
            const base::ByteView bytes = s.jpeg;
            const cover::picture::Frame shown = ours(bytes);
            // Decoded at the same DCT scale, not fitted: tells the scale.
            const cover::picture::Result reduced = cover::picture::decode(
                bytes, cover::PicBoxWidget::decodeOptions(1, QSize(kFrameW, kFrameH), true, false));
            if (!reduced.picture || shown.width != kFrameW || shown.height != kFrameH) {
                state.SkipWithError("the picture did not decode");
                return;
            }
            row.scale = scaleFor(bytes, reduced.picture->frames.front().width, reduced.picture->frames.front().height);

            // Warm-up, then the ways in turn inside each round so that a
            // busy moment of the machine falls on all of them alike.
            ours(bytes);
            if (oursInBlocks(bytes).pixels != shown.pixels) {
                state.SkipWithError("the pixels changed with the whole-file source");
                return;
            }
            bareDecode(bytes, row.scale);
            qtScaled(bytes);
            frameBox.load(s.jpeg);
            const std::string thumb = dir + "/tn_%s.v";
            for (int r = 0; r < s.reps; ++r) {
                row.ours.add(timeOf([&] { benchmark::DoNotOptimize(ours(bytes)); }));
                row.blocks.add(timeOf([&] { benchmark::DoNotOptimize(oursInBlocks(bytes)); }));
                row.floor.add(timeOf([&] { bareDecode(bytes, row.scale); }));
                row.qt.add(timeOf([&] { benchmark::DoNotOptimize(qtScaled(bytes)); }));
                row.box.add(timeOf([&] { frameBox.load(s.jpeg); }));
                if (haveVips && r < 5)
                    row.vips.add(timeOf([&] {
                        runProcess({"vipsthumbnail", "--size", "550x456!", s.path, "-o", thumb});
                    }));
                if (haveDjpeg && r < 5)
                    row.djpeg.add(timeOf([&] {
                        runProcess({"djpeg", "-scale", "1/8", "-outfile", "/dev/null", s.path});
                    }));
            }

            row.firstOurs = firstLoad("ours", s.path);
            row.firstDecode = firstLoad("decode", s.path);
            row.firstQt = firstLoad("qt", s.path);

            const cover::picture::Result full = cover::picture::decode(bytes);
            const std::vector<double> exact = exactAreaAverage(full.picture->frames.front(), kFrameW, kFrameH);
            const QImage q = qtScaled(bytes).convertToFormat(QImage::Format_RGB32);
            row.oursQ =
                compare(exact, [&](int x, int y) { return shown.pixels[static_cast<std::size_t>(y) * kFrameW + x]; });
            row.qtQ = compare(exact, [&](int x, int y) { return std::uint32_t(q.pixel(x, y)); });
            rows.push_back(std::move(row));
            std::fprintf(stderr, "  measured %s\n", s.name);
        }
        printTables(rows);
    }
}

BENCHMARK(BM_PictureLoad)->Iterations(1)->Unit(benchmark::kSecond);

// PNG and WebP into the same frame: ours (fitted while decoding where the
// library lets us, else decoded and then scaled, as the box does it) beside
// Qt's QImageReader with setScaledSize. Photo-like pictures made here.
void BM_PictureLoadPngWebp(benchmark::State& state)
{
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    struct Other {
        const char* name;
        const char* format;
        int width, height;
        bool alpha;
        int reps;
        base::Bytes bytes;
    };
    std::vector<Other> samples = {
        {"PNG 2 MP", "png", 1632, 1224, false, 11, {}},
        {"PNG 12 MP alpha", "png", 4000, 3000, true, 5, {}},
        {"WebP 2 MP alpha", "webp", 1632, 1224, true, 11, {}},
        {"WebP 12 MP", "webp", 4000, 3000, false, 5, {}},
    };
    for (Other& o : samples)
        o.bytes =
            std::string(o.format) == "png" ? makePng(o.width, o.height, o.alpha) : makeWebp(o.width, o.height, o.alpha);
    if (!QImageReader::supportedImageFormats().contains("webp"))
        std::fprintf(stderr, "  Qt has no WebP reader here (deps.sh --bench installs it)\n");

    for (auto _ : state) {
        std::printf("\nLoading a PNG or WebP into the %dx%d frame, decode + scale; medians, ms\n"
                    "  ours: cover::picture::decode as the picture box calls it   Qt: QImageReader + setScaledSize\n\n",
                    kFrameW, kFrameH);
        std::printf("%-17s %5s %3s | %8s %8s %7s | %8s %8s %7s\n", "picture", "MiB", "N", "ours", "Qt", "ours/Qt",
                    "ours cpu", "Qt cpu", "ours/Qt");
        for (const Other& o : samples) {
            const base::ByteView bytes = o.bytes;
            const cover::picture::Frame shown = ours(bytes);
            const QImage q = qtScaled(bytes, o.format);
            if (shown.width != kFrameW || shown.height != kFrameH) {
                state.SkipWithError("the picture did not decode");
                return;
            }
            Series mine, qt;
            for (int r = 0; r < o.reps; ++r) {
                mine.add(timeOf([&] { benchmark::DoNotOptimize(ours(bytes)); }));
                if (!q.isNull())
                    qt.add(timeOf([&] { benchmark::DoNotOptimize(qtScaled(bytes, o.format)); }));
            }
            std::printf("%-17s %5.1f %3d | %8.2f %8s %7s | %8.2f %8s %7s\n", o.name, o.bytes.size() / 1048576.0, o.reps,
                        mine.wallMedian(), fmt("%.2f", qt.wallMedian()).c_str(),
                        fmt("%.3f", mine.wallMedian() / qt.wallMedian()).c_str(), mine.cpuMedian(),
                        fmt("%.2f", qt.cpuMedian()).c_str(), fmt("%.3f", mine.cpuMedian() / qt.cpuMedian()).c_str());
            std::fflush(stdout);
        }
        std::printf("\nTarget: ours/Qt <= 1.00 on every row.\n");
    }
}

BENCHMARK(BM_PictureLoadPngWebp)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
