// The skin file: a 15-byte header followed by an LZMA-compressed payload.
//
//   0   5  ".SHE" and a zero byte
//   5   1  file version, 3
//   6   4  size of the unpacked payload, little-endian
//  10   1  LZMA properties byte, 0x5D (lc 3, lp 0, pb 2)
//  11   4  LZMA dictionary size, 8,388,608, little-endian
//  15   -  raw LZMA1 stream, without the 13-byte header of an .lzma file
//
// The stream carries no size of its own; the size at offset 6 is the only
// length there is, so the decoder is told it up front (liblzma's LZMA1EXT
// filter) and an end marker after exactly that many bytes is tolerated.
// Everything here is bytes in, bytes or a named error out: no I/O, no state.
#pragma once

#include "base/bytes.h"

#include <cstdint>

namespace skin::core {

using base::Bytes;
using base::ByteView;

inline constexpr std::size_t kHeaderSize = 15;
inline constexpr std::uint8_t kFileVersion = 3;
inline constexpr std::uint8_t kLzmaProperties = 0x5D;
inline constexpr std::uint32_t kLzmaDictionary = 8u * 1024 * 1024;
// The largest payload the engine agrees to unpack. A skin holds a few dozen
// small images; four megabytes is several times the largest one we make.
inline constexpr std::uint32_t kMaxUnpackedSize = 4u * 1024 * 1024;

enum class SkinError {
    None,
    NoData, // null pointer or zero length
    Truncated, // shorter than the header
    BadMagic, // not ".SHE\0"
    BadVersion, // version byte is not 3
    BadProperties, // LZMA properties or dictionary other than ours
    TooLarge, // claimed unpacked size is 0 or above kMaxUnpackedSize
    CorruptStream, // liblzma refused the data
    SizeMismatch, // stream ended before or runs past the claimed size
    TrailingData, // bytes left over after the stream
    BadPayload, // unpacked, but not a well-formed skin payload
    BadMetrics, // well-formed, but its sizes break the window contract
};

const char* errorName(SkinError e);

struct SkinHeader {
    std::uint32_t unpackedSize = 0;
};

// Checks the 15 header bytes; the payload is not looked at.
SkinError readHeader(ByteView file, SkinHeader& out);

// Header check and decompression. On success `out` holds exactly the claimed
// number of bytes; on failure it is left empty.
SkinError unpack(ByteView file, Bytes& out);

// The inverse, for the skin tool and the tests: header plus raw LZMA1 stream
// without end marker. Deterministic for equal input. Returns an empty vector
// when the payload is empty or larger than kMaxUnpackedSize.
Bytes pack(ByteView payload);

} // namespace skin::core
