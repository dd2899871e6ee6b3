#include "actions.h"

#include "cover/commondlghost.h"
#include "cover/property_access.h"

namespace cover {

void loadIllustration(PropertyAccess& access)
{
    // Filled in with the file dialog and file reading.
    (void)access;
}

} // namespace cover
