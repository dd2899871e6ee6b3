// The value of one setting as it travels through property access: a number
// (also logicals and choices), a colour, a GBK text, or a byte block.
#pragma once

#include "bytes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace base {

using Colour = std::uint32_t; // 0x00BBGGRR; 0xFF000000 in a background means button face
inline constexpr Colour kButtonFace = 0xFF000000u;

using Value = std::variant<std::monostate, std::int32_t, Colour, std::string, Bytes>;

inline std::int32_t asInt(const Value& v)
{
    if (auto p = std::get_if<std::int32_t>(&v))
        return *p;
    if (auto p = std::get_if<Colour>(&v))
        return static_cast<std::int32_t>(*p);
    return 0;
}

inline Colour asColour(const Value& v)
{
    if (auto p = std::get_if<Colour>(&v))
        return *p;
    if (auto p = std::get_if<std::int32_t>(&v))
        return static_cast<Colour>(*p);
    return 0;
}

// A text value; a missing text counts as empty, and a zero byte ends it.
inline std::string asText(const Value& v)
{
    if (auto p = std::get_if<std::string>(&v))
        return cutAtZero(*p);
    if (auto p = std::get_if<Bytes>(&v))
        return cutAtZero({reinterpret_cast<const char*>(p->data()), p->size()});
    return {};
}

inline Bytes asBytesValue(const Value& v)
{
    if (auto p = std::get_if<Bytes>(&v))
        return *p;
    if (auto p = std::get_if<std::string>(&v))
        return Bytes(p->begin(), p->end());
    return {};
}

inline std::int32_t clampChoice(std::int32_t v, std::int32_t lo, std::int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace base
