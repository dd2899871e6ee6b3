// Peak memory of loading a very large picture into the 550x456 illustration
// frame, stretched with halftone (display mode 1), as the picture box calls
// the decoder: a 64-megapixel BMP and PCX, and an 8192x8192 GIF of one frame.
//
// Each load runs in a process of its own (the benchmark runs itself again
// with BIG_PICTURE_CHILD=<file>): it notes its resident size, reads the file,
// decodes it once and reports how far its peak resident size rose above the
// first figure, the file's own bytes included. The target is the file's size
// plus 64 MiB for BMP and PCX, whose rows go through the area scaler as they
// are read; a GIF must keep no more than its one screen.
//
// Figures on the development machine, peak above the start, MiB:
//                     file    before   after
//   BMP 8192x8192      192       449     194
//   PCX 8192x8192       80       400      81
//   GIF 8192x8192       28       540     285
// (before: BMP and PCX made the full-size frame, PCX also all its unpacked
// rows, and scaled it afterwards; a one-frame GIF was copied once more as its
// frame.)
//
// Run it through bench/run.sh, or: bench --benchmark_filter=BigPicture
#include "bench/child_process.h"
#include "cover/picboxwidget.h"
#include "cover/picture/picture.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kSide = 8192;
constexpr int kFrameW = 550, kFrameH = 456;

[[maybe_unused]] const bool childRun = [] {
    const char* path = std::getenv("BIG_PICTURE_CHILD");
    if (!path)
        return false;
    const long start = bench::statusKiB("VmRSS");
    // Read at its exact size, as the program reads a file.
    base::Bytes bytes(std::filesystem::file_size(path));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const cover::picture::Result r =
        cover::picture::decode(bytes, cover::PicBoxWidget::decodeOptions(1, QSize(kFrameW, kFrameH), true, true));
    const bool ok = r.picture && r.picture->frames.size() == 1 && r.picture->frames[0].width == kFrameW;
    std::printf("%ld\n", bench::statusKiB("VmHWM") - start);
    std::fflush(stdout);
    std::_Exit(ok ? 0 : 1);
}();

// Peak KiB above the start of a child that loads `path`; NAN if it failed.
double peakOfLoad(const std::string& path)
{
    const std::optional<std::string> out = bench::runSelfWith("BIG_PICTURE_CHILD=" + path);
    return out ? std::strtod(out->c_str(), nullptr) : NAN;
}

// Smooth-ish content: bands of 64 pixels that change colour diagonally,
// with a little texture, so that the GIF compresses and the BMP is varied.
std::uint8_t indexAt(int x, int y)
{
    return static_cast<std::uint8_t>((x / 64 + y / 64) * 5 + ((x ^ y) & 3));
}

void put16(std::vector<std::uint8_t>& b, unsigned v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void writeBmp(const std::string& path)
{
    std::vector<std::uint8_t> head;
    const std::uint32_t stride = kSide * 3;
    head.push_back('B');
    head.push_back('M');
    put32(head, 54 + stride * kSide);
    put32(head, 0);
    put32(head, 54);
    put32(head, 40);
    put32(head, kSide);
    put32(head, kSide);
    put16(head, 1);
    put16(head, 24);
    for (int i = 0; i < 6; ++i)
        put32(head, 0);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    std::vector<std::uint8_t> row(stride);
    for (int y = kSide - 1; y >= 0; --y) {
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t i = indexAt(x, y);
            row[3 * x] = i;
            row[3 * x + 1] = static_cast<std::uint8_t>(i * 3);
            row[3 * x + 2] = static_cast<std::uint8_t>(255 - i);
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
}

void writePcx(const std::string& path)
{
    std::vector<std::uint8_t> b(128, 0);
    b[0] = 0x0A;
    b[1] = 5;
    b[2] = 1;
    b[3] = 8;
    b[8] = b[10] = (kSide - 1) & 0xFF;
    b[9] = b[11] = (kSide - 1) >> 8;
    b[65] = 1;
    b[66] = kSide & 0xFF;
    b[67] = kSide >> 8;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide;) {
            const std::uint8_t v = indexAt(x, y);
            int run = 1;
            while (run < 63 && x + run < kSide && indexAt(x + run, y) == v)
                ++run;
            if (run > 1 || v >= 0xC0) {
                b.push_back(static_cast<std::uint8_t>(0xC0 + run));
            }
            b.push_back(v);
            x += run;
        }
    b.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<std::uint8_t>(i));
        b.push_back(static_cast<std::uint8_t>(i * 3));
        b.push_back(static_cast<std::uint8_t>(255 - i));
    }
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// GIF LZW with 8-bit codes to start, a clear code whenever the table fills.
std::vector<std::uint8_t> lzw(int width, int height)
{
    constexpr int kMin = 8, kClear = 1 << kMin, kEnd = kClear + 1;
    std::vector<std::uint8_t> out;
    std::uint32_t buffer = 0;
    int bits = 0, codeWidth = kMin + 1, next = kClear + 2;
    std::vector<std::uint16_t> child(4096 * 256, 0); // code * 256 + byte -> code, 0 for none
    const auto putCode = [&](int code) {
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += codeWidth;
        for (; bits >= 8; bits -= 8, buffer >>= 8)
            out.push_back(static_cast<std::uint8_t>(buffer));
    };
    putCode(kClear);
    int current = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint8_t c = indexAt(x, y);
            if (current < 0) {
                current = c;
                continue;
            }
            const std::uint16_t found = child[static_cast<std::size_t>(current) * 256 + c];
            if (found != 0) {
                current = found;
                continue;
            }
            putCode(current);
            child[static_cast<std::size_t>(current) * 256 + c] = static_cast<std::uint16_t>(next);
            // The decoder defines entry `next` when it reads the code after
            // this one, and widens its codes right after that.
            if (next == (1 << codeWidth) && codeWidth < 12)
                ++codeWidth;
            if (++next == 4096) {
                putCode(kClear);
                std::fill(child.begin(), child.end(), 0);
                codeWidth = kMin + 1;
                next = kClear + 2;
            }
            current = c;
        }
    if (current >= 0)
        putCode(current);
    putCode(kEnd);
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

void writeGif(const std::string& path)
{
    std::vector<std::uint8_t> b = {'G', 'I', 'F', '8', '9', 'a'};
    put16(b, kSide);
    put16(b, kSide);
    b.push_back(0xF7); // a global palette of 256
    b.push_back(0);
    b.push_back(0);
    for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<std::uint8_t>(i));
        b.push_back(static_cast<std::uint8_t>(i * 3));
        b.push_back(static_cast<std::uint8_t>(255 - i));
    }
    b.push_back(0x2C);
    put16(b, 0);
    put16(b, 0);
    put16(b, kSide);
    put16(b, kSide);
    b.push_back(0);
    b.push_back(8);
    const std::vector<std::uint8_t> data = lzw(kSide, kSide);
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        b.push_back(static_cast<std::uint8_t>(n));
        b.insert(b.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                 data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    b.push_back(0);
    b.push_back(0x3B);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void BM_BigPicturePeakMemory(benchmark::State& state)
{
    char dirTemplate[] = "/tmp/big_picture_bench.XXXXXX";
    if (!mkdtemp(dirTemplate)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = dirTemplate;
    struct Sample {
        const char* name;
        std::string path;
        void (*write)(const std::string&);
        bool streams; // held to the file's size plus 64 MiB
    };
    const std::vector<Sample> samples = {
        {"BMP 8192x8192 24-bit", dir + "/big.bmp", writeBmp, true},
        {"PCX 8192x8192 256-colour", dir + "/big.pcx", writePcx, true},
        {"GIF 8192x8192 one frame", dir + "/big.gif", writeGif, false},
    };
    for (auto _ : state) {
        std::printf("\nPeak memory of one load into the %dx%d frame, stretched with halftone, MiB\n"
                    "(above the process's start, the file's bytes included; median of 3 fresh processes)\n\n",
                    kFrameW, kFrameH);
        std::printf("%-26s | %8s %8s %8s | %s\n", "picture", "file", "peak", "target", "");
        for (const Sample& s : samples) {
            s.write(s.path);
            const double file = static_cast<double>(std::filesystem::file_size(s.path)) / 1048576.0;
            std::vector<double> peaks;
            for (int i = 0; i < 3; ++i)
                peaks.push_back(peakOfLoad(s.path) / 1024.0);
            std::sort(peaks.begin(), peaks.end());
            const double peak = peaks[1];
            // A GIF's one screen of 4-byte pixels, plus the same 64 MiB.
            const double target = s.streams ? file + 64 : file + 4.0 * kSide * kSide / 1048576.0 + 64;
            std::printf("%-26s | %8.1f %8.1f %8.1f | %s\n", s.name, file, peak, target,
                        std::isnan(peak)     ? "failed"
                            : peak <= target ? "ok"
                                             : "OVER");
            std::filesystem::remove(s.path);
        }
        std::fflush(stdout);
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_BigPicturePeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
