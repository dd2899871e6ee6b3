// The six cover texts by name, the one table that the renderer's texts file
// and the server's request fields both read: in the order of the edit boxes
// 编辑框1 to 编辑框6 (approval note, subject, volume number, course kind,
// editors, publisher). No toolkit here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace render {

inline constexpr std::array<const char*, 6> kTextKeys = {"approval", "subject", "volume",
                                                         "course",   "editors", "publisher"};

// The index of a key in kTextKeys (its edit box), or -1 for none.
inline int textKeyIndex(std::string_view key)
{
    for (std::size_t i = 0; i < kTextKeys.size(); ++i)
        if (key == kTextKeys[i])
            return static_cast<int>(i);
    return -1;
}

// "approval, subject, volume, course, editors, publisher", for messages.
inline std::string textKeyList()
{
    std::string out;
    for (const char* key : kTextKeys)
        out += (out.empty() ? "" : ", ") + std::string(key);
    return out;
}

} // namespace render
