#include "catalogue.h"

#include <cstddef>
#include <iterator>

// The blocks themselves, compiled in by cover_embed (skin/CMakeLists.txt).
#include "catalogue_blocks.inc"

namespace skin {

namespace {

struct Entry {
    int number;
    const unsigned char* data;
    const std::size_t* size;
};

const Entry kEntries[] = {
#include "catalogue_rows.inc"
};

} // namespace

static_assert(std::size(kEntries) == kCatalogueSize);

std::span<const unsigned char> catalogueEntry(int number)
{
    // The entries are tested in their order, from 1 up, for the one that bears
    // the number asked for.
    for (const Entry& e : kEntries)
        if (e.number == number)
            return {e.data, *e.size};
    return {};
}

} // namespace skin
