/*
 * Reads and writes little-endian fields, low byte first. Each reader accessor checks remaining()
 * before touching data_, so a short buffer returns false and leaves pos_ unchanged. Writer calls
 * append to out_ in the same byte order. The counted readers build on i32 and take: readCounted
 * reads a signed length and a view of that many bytes, and the byte and text variants copy from
 * that view.
 */
#include "bytes.h"

#include <algorithm>
#include <cstring>

namespace base {

bool ByteReader::u8(std::uint8_t& out)
{
    if (remaining() < 1)
        return false;
    out = data_[pos_++];
    return true;
}

bool ByteReader::u16(std::uint16_t& out)
{
    if (remaining() < 2)
        return false;
    // The bytes promote to int before shifting, so 0x34 then 0x12 gives 0x1234.
    out = static_cast<std::uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return true;
}

bool ByteReader::u32(std::uint32_t& out)
{
    if (remaining() < 4)
        return false;
    // Each byte is widened to 32 bits before its shift, so the shift by 24 cannot overflow a
    // signed int.
    out = static_cast<std::uint32_t>(data_[pos_]) | static_cast<std::uint32_t>(data_[pos_ + 1]) << 8
        | static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 | static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return true;
}

bool ByteReader::i32(std::int32_t& out)
{
    std::uint32_t v;
    if (!u32(v))
        return false;
    out = static_cast<std::int32_t>(v);
    return true;
}

bool ByteReader::take(std::size_t n, ByteView& out)
{
    if (remaining() < n)
        return false;
    out = data_.subspan(pos_, n);
    pos_ += n;
    return true;
}

bool ByteReader::skip(std::size_t n)
{
    ByteView ignored;
    return take(n, ignored);
}

bool ByteReader::cstring(std::string& out)
{
    const auto rest = data_.subspan(pos_);
    const auto zero = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (zero == rest.end())
        return false;
    const auto n = static_cast<std::size_t>(zero - rest.begin());
    out.assign(reinterpret_cast<const char*>(rest.data()), n);
    // The +1 steps past the terminator; when no zero byte is found, the cursor stays where it was.
    pos_ += n + 1;
    return true;
}

void ByteWriter::u16(std::uint16_t v)
{
    out_.push_back(static_cast<std::uint8_t>(v));
    out_.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u32(std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out_.push_back(static_cast<std::uint8_t>(v >> shift));
}

void ByteWriter::cstring(std::string_view s)
{
    bytes(s);
    out_.push_back(0);
}

void ByteWriter::counted(ByteView b)
{
    u32(static_cast<std::uint32_t>(b.size()));
    bytes(b);
}

bool readCounted(ByteReader& r, ByteView& out)
{
    std::int32_t n;
    if (!r.i32(n))
        return false;
    // A stored count of 0xFFFFFFFF reads as -1 and so as empty, with the cursor left just after
    // the count.
    if (n <= 0) {
        out = {};
        return true;
    }
    return r.take(static_cast<std::size_t>(n), out);
}

bool readCountedBytes(ByteReader& r, Bytes& out)
{
    ByteView v;
    if (!readCounted(r, v))
        return false;
    out.assign(v.begin(), v.end());
    return true;
}

bool readCountedText(ByteReader& r, std::string& out)
{
    ByteView v;
    if (!readCounted(r, v))
        return false;
    out = cutAtZero({reinterpret_cast<const char*>(v.data()), v.size()});
    return true;
}

std::string cutAtZero(std::string_view s)
{
    return std::string(s.substr(0, s.find('\0')));
}

} // namespace base
