// What every kind's settings-record reader reports.
#pragma once

namespace core {

enum class RecordError {
    None,
    VersionTooHigh, // the version, taken as unsigned, is above the reader's
    Truncated, // the record ends inside a fixed field, a length or its bytes
};

const char* toString(RecordError e);

} // namespace core
