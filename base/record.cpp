/*
 * Turns each reader error into a short phrase; a value outside the enum gives "?".
 */
#include "record.h"

namespace base {

const char* toString(RecordError e)
{
    switch (e) {
    case RecordError::None: return "none";
    case RecordError::VersionTooHigh: return "version too high";
    case RecordError::Truncated: return "truncated";
    }
    return "?";
}

} // namespace base
