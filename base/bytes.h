// Little-endian byte reading and writing shared by the stored layout, every
// settings record and the skin file header. The reader never reads past its
// span: every accessor reports failure instead, and the cursor then stays put.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView asBytes(std::string_view s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class ByteReader {
public:
    explicit ByteReader(ByteView data)
        : data_(data)
    {
    }

    bool u8(std::uint8_t& out);
    bool u16(std::uint16_t& out);
    bool u32(std::uint32_t& out);
    bool i32(std::int32_t& out);
    // Takes the next n bytes as a view into the underlying data.
    bool take(std::size_t n, ByteView& out);
    bool skip(std::size_t n);
    // A zero-terminated string; the terminator is consumed, not returned.
    bool cstring(std::string& out);

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ == data_.size(); }
    ByteView rest() const { return data_.subspan(pos_); }

private:
    ByteView data_;
    std::size_t pos_ = 0;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v);
    void u32(std::uint32_t v);
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void bytes(ByteView b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void bytes(std::string_view s) { bytes(asBytes(s)); }
    void cstring(std::string_view s);
    // A u32 byte count followed by the bytes, the way records store texts.
    void counted(ByteView b);
    void counted(std::string_view s) { counted(asBytes(s)); }

    std::size_t size() const { return out_.size(); }
    const Bytes& data() const { return out_; }
    Bytes take() { return std::move(out_); }

private:
    Bytes out_;
};

// Length-prefixed fields of the settings records: a signed 32-bit count
// (0 or below means empty, nothing follows), then that many bytes.
// Returns false when the count or the bytes run past the end of the record.
bool readCounted(ByteReader& r, ByteView& out);
bool readCountedBytes(ByteReader& r, Bytes& out);
// As readCountedBytes, for a text: a zero byte inside ends the text there.
bool readCountedText(ByteReader& r, std::string& out);

// A text handed to or read from a control ends at its first zero byte.
std::string cutAtZero(std::string_view s);

} // namespace base
