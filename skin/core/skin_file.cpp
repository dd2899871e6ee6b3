#include "skin_file.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace skin::core {

namespace {

constexpr std::uint8_t kMagic[5] = {'.', 'S', 'H', 'E', 0};

// The LZMA options the header describes: lc/lp/pb from the properties byte
// and the dictionary size. Only our one combination is accepted.
bool lzmaOptions(std::uint8_t props, std::uint32_t dict, lzma_options_lzma& opt)
{
    if (props != kLzmaProperties || dict != kLzmaDictionary)
        return false;
    std::memset(&opt, 0, sizeof opt);
    if (lzma_lzma_preset(&opt, 6))
        return false;
    opt.lc = props % 9;
    opt.lp = (props / 9) % 5;
    opt.pb = props / 45;
    opt.dict_size = dict;
    return true;
}

} // namespace

const char* errorName(SkinError e)
{
    switch (e) {
    case SkinError::None: return "none";
    case SkinError::NoData: return "no data";
    case SkinError::Truncated: return "truncated header";
    case SkinError::BadMagic: return "bad magic";
    case SkinError::BadVersion: return "bad version";
    case SkinError::BadProperties: return "bad LZMA properties";
    case SkinError::TooLarge: return "unpacked size out of range";
    case SkinError::CorruptStream: return "corrupt LZMA stream";
    case SkinError::SizeMismatch: return "stream does not match the claimed size";
    case SkinError::TrailingData: return "data after the stream";
    case SkinError::BadPayload: return "malformed payload";
    case SkinError::BadMetrics: return "metrics out of range";
    }
    return "unknown";
}

SkinError readHeader(ByteView file, SkinHeader& out)
{
    if (file.data() == nullptr || file.empty())
        return SkinError::NoData;
    base::ByteReader r(file);
    ByteView magic;
    std::uint8_t version = 0, props = 0;
    std::uint32_t size = 0, dict = 0;
    if (!r.take(sizeof kMagic, magic) || !r.u8(version) || !r.u32(size) || !r.u8(props) || !r.u32(dict))
        return SkinError::Truncated;
    if (std::memcmp(magic.data(), kMagic, sizeof kMagic) != 0)
        return SkinError::BadMagic;
    if (version != kFileVersion)
        return SkinError::BadVersion;
    lzma_options_lzma opt;
    if (!lzmaOptions(props, dict, opt))
        return SkinError::BadProperties;
    if (size == 0 || size > kMaxUnpackedSize)
        return SkinError::TooLarge;
    out.unpackedSize = size;
    return SkinError::None;
}

SkinError unpack(ByteView file, Bytes& out)
{
    out.clear();
    SkinHeader h;
    if (const SkinError e = readHeader(file, h); e != SkinError::None)
        return e;

    lzma_options_lzma opt;
    lzmaOptions(kLzmaProperties, kLzmaDictionary, opt);
    // The decoder never looks further back than what it has produced, so a
    // dictionary the size of the payload is enough and spares allocating
    // eight megabytes for a skin of a few hundred kilobytes.
    opt.dict_size = std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, h.unpackedSize);
    opt.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(opt, h.unpackedSize);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
        lzma_end(&strm);
        return SkinError::CorruptStream;
    }
    Bytes buf(h.unpackedSize);
    strm.next_in = file.data() + kHeaderSize;
    strm.avail_in = file.size() - kHeaderSize;
    strm.next_out = buf.data();
    strm.avail_out = buf.size();
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    const std::size_t produced = buf.size() - strm.avail_out;
    const std::size_t leftover = strm.avail_in;
    lzma_end(&strm);

    if (ret == LZMA_DATA_ERROR || ret == LZMA_OPTIONS_ERROR || ret == LZMA_MEM_ERROR || ret == LZMA_PROG_ERROR)
        return SkinError::CorruptStream;
    if (ret != LZMA_STREAM_END || produced != buf.size())
        return SkinError::SizeMismatch;
    if (leftover != 0)
        return SkinError::TrailingData;
    out = std::move(buf);
    return SkinError::None;
}

Bytes pack(ByteView payload)
{
    if (payload.empty() || payload.size() > kMaxUnpackedSize)
        return {};
    lzma_options_lzma opt;
    lzmaOptions(kLzmaProperties, kLzmaDictionary, opt);
    if (lzma_lzma_preset(&opt, 9 | LZMA_PRESET_EXTREME))
        return {};
    opt.lc = 3;
    opt.lp = 0;
    opt.pb = 2;
    // The header announces the usual 8 MiB dictionary; the encoder needs no
    // more than the payload (a match cannot reach before its start), which
    // spares it most of the memory its match finder would take.
    opt.dict_size = std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, static_cast<std::uint32_t>(payload.size()));
    opt.ext_flags = 0; // no end marker: the header carries the size
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};

    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&strm, filters) != LZMA_OK) {
        lzma_end(&strm);
        return {};
    }
    base::ByteWriter w;
    for (std::uint8_t b : kMagic)
        w.u8(b);
    w.u8(kFileVersion);
    w.u32(static_cast<std::uint32_t>(payload.size()));
    w.u8(kLzmaProperties);
    w.u32(kLzmaDictionary);
    Bytes out = w.take();

    strm.next_in = payload.data();
    strm.avail_in = payload.size();
    lzma_ret ret = LZMA_OK;
    std::uint8_t chunk[16384];
    while (ret == LZMA_OK) {
        strm.next_out = chunk;
        strm.avail_out = sizeof chunk;
        ret = lzma_code(&strm, LZMA_FINISH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - strm.avail_out));
    }
    lzma_end(&strm);
    if (ret != LZMA_STREAM_END)
        return {};
    return out;
}

} // namespace skin::core
