// The table of control kinds: kind code -> how to create it. The window
// builder knows no kind by name; it only looks codes up here.
#pragma once

#include "cover/control.h"

#include <cstdint>

namespace cover {

struct KindInfo {
    std::uint32_t code;
    // Returns nullptr when the kind refuses its settings record. The result
    // is owned by its widget's parent; it is created hidden.
    Control* (*create)(const CreateParams& params);
};

const KindInfo* findKind(std::uint32_t code);

} // namespace cover
