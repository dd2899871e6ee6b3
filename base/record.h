// What every kind's settings-record reader reports.
#pragma once

#include "base/bytes.h"

#include <cstdint>
#include <utility>

namespace base {

enum class RecordError {
    None,
    VersionTooHigh, // the version, taken as unsigned, is above the reader's
    Truncated, // the record ends inside a fixed field, a length or its bytes
};

const char* toString(RecordError e);

// What every reader does around its own fields: an empty record leaves the
// defaults; a version above S::kVersion (taken as unsigned) is refused; then
// `fields(reader, version, settings)` reads the rest and returns false when
// the record ends inside a field. `out` is set to the defaults first; on
// success it then holds the defaults overlaid with what was read, and on an
// error it keeps the defaults, never a half-read record.
template <class S, class Fields>
RecordError readRecord(ByteView record, S& out, Fields fields)
{
    out = S{};
    if (record.empty())
        return RecordError::None;
    ByteReader r(record);
    std::uint32_t version;
    if (!r.u32(version))
        return RecordError::Truncated;
    if (version > S::kVersion)
        return RecordError::VersionTooHigh;
    S s;
    if (!fields(r, version, s))
        return RecordError::Truncated;
    out = std::move(s);
    return RecordError::None;
}

} // namespace base
