#include "catalogue.h"

#include <cstddef>

// The blocks themselves, compiled in by cover_embed.
extern const unsigned char skin_file_1[];
extern const std::size_t skin_file_1_size;
extern const unsigned char skin_file_2[];
extern const std::size_t skin_file_2_size;
extern const unsigned char skin_file_3[];
extern const std::size_t skin_file_3_size;
extern const unsigned char skin_file_4[];
extern const std::size_t skin_file_4_size;
extern const unsigned char skin_file_5[];
extern const std::size_t skin_file_5_size;
extern const unsigned char skin_file_6[];
extern const std::size_t skin_file_6_size;
extern const unsigned char skin_file_7[];
extern const std::size_t skin_file_7_size;
extern const unsigned char skin_file_8[];
extern const std::size_t skin_file_8_size;
extern const unsigned char skin_file_9[];
extern const std::size_t skin_file_9_size;
extern const unsigned char skin_file_10[];
extern const std::size_t skin_file_10_size;
extern const unsigned char skin_file_11[];
extern const std::size_t skin_file_11_size;
extern const unsigned char skin_file_12[];
extern const std::size_t skin_file_12_size;
extern const unsigned char skin_file_13[];
extern const std::size_t skin_file_13_size;
extern const unsigned char skin_file_14[];
extern const std::size_t skin_file_14_size;
extern const unsigned char skin_file_15[];
extern const std::size_t skin_file_15_size;
extern const unsigned char skin_file_16[];
extern const std::size_t skin_file_16_size;
extern const unsigned char skin_file_17[];
extern const std::size_t skin_file_17_size;
extern const unsigned char skin_file_18[];
extern const std::size_t skin_file_18_size;
extern const unsigned char skin_file_19[];
extern const std::size_t skin_file_19_size;
extern const unsigned char skin_file_20[];
extern const std::size_t skin_file_20_size;
extern const unsigned char skin_file_21[];
extern const std::size_t skin_file_21_size;
extern const unsigned char skin_file_22[];
extern const std::size_t skin_file_22_size;
extern const unsigned char skin_file_23[];
extern const std::size_t skin_file_23_size;
extern const unsigned char skin_file_24[];
extern const std::size_t skin_file_24_size;
extern const unsigned char skin_file_25[];
extern const std::size_t skin_file_25_size;
extern const unsigned char skin_file_26[];
extern const std::size_t skin_file_26_size;
extern const unsigned char skin_file_27[];
extern const std::size_t skin_file_27_size;
extern const unsigned char skin_file_28[];
extern const std::size_t skin_file_28_size;
extern const unsigned char skin_file_29[];
extern const std::size_t skin_file_29_size;
extern const unsigned char skin_file_30[];
extern const std::size_t skin_file_30_size;
extern const unsigned char skin_file_31[];
extern const std::size_t skin_file_31_size;
extern const unsigned char skin_file_32[];
extern const std::size_t skin_file_32_size;
extern const unsigned char skin_file_33[];
extern const std::size_t skin_file_33_size;

namespace skin {

namespace {

struct Entry {
    int number;
    const unsigned char* data;
    const std::size_t* size;
};

const Entry kEntries[kCatalogueSize] = {
    {1, skin_file_1, &skin_file_1_size},
    {2, skin_file_2, &skin_file_2_size},
    {3, skin_file_3, &skin_file_3_size},
    {4, skin_file_4, &skin_file_4_size},
    {5, skin_file_5, &skin_file_5_size},
    {6, skin_file_6, &skin_file_6_size},
    {7, skin_file_7, &skin_file_7_size},
    {8, skin_file_8, &skin_file_8_size},
    {9, skin_file_9, &skin_file_9_size},
    {10, skin_file_10, &skin_file_10_size},
    {11, skin_file_11, &skin_file_11_size},
    {12, skin_file_12, &skin_file_12_size},
    {13, skin_file_13, &skin_file_13_size},
    {14, skin_file_14, &skin_file_14_size},
    {15, skin_file_15, &skin_file_15_size},
    {16, skin_file_16, &skin_file_16_size},
    {17, skin_file_17, &skin_file_17_size},
    {18, skin_file_18, &skin_file_18_size},
    {19, skin_file_19, &skin_file_19_size},
    {20, skin_file_20, &skin_file_20_size},
    {21, skin_file_21, &skin_file_21_size},
    {22, skin_file_22, &skin_file_22_size},
    {23, skin_file_23, &skin_file_23_size},
    {24, skin_file_24, &skin_file_24_size},
    {25, skin_file_25, &skin_file_25_size},
    {26, skin_file_26, &skin_file_26_size},
    {27, skin_file_27, &skin_file_27_size},
    {28, skin_file_28, &skin_file_28_size},
    {29, skin_file_29, &skin_file_29_size},
    {30, skin_file_30, &skin_file_30_size},
    {31, skin_file_31, &skin_file_31_size},
    {32, skin_file_32, &skin_file_32_size},
    {33, skin_file_33, &skin_file_33_size},
};

} // namespace

std::span<const unsigned char> catalogueEntry(int number)
{
    // The entries are tested in their order, 1 to 33, for the one that bears
    // the number asked for.
    for (const Entry& e : kEntries)
        if (e.number == number)
            return {e.data, *e.size};
    return {};
}

} // namespace skin
