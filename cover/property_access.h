// The generic access the handlers use to reach controls: by entry id and
// property index (0-7 common, 8 and up the kind's own).
#pragma once

#include "base/value.h"

#include <cstdint>

namespace cover {

class Control;

class PropertyAccess {
public:
    virtual ~PropertyAccess() = default;
    virtual base::Value get(std::uint32_t entryId, int index) = 0;
    virtual void set(std::uint32_t entryId, int index, const base::Value& value) = 0;
    // The live control of an entry, or nullptr.
    virtual Control* control(std::uint32_t entryId) = 0;
};

} // namespace cover
