/*
 * Reports Linux and the width of a pointer in bits, so 8 bytes give 64.
 */
#include <climits>

#include "common/platform_info.h"

namespace common {

PlatformInfo native_platform() {
    return PlatformInfo{"Linux", static_cast<int>(sizeof(void*) * CHAR_BIT)};
}

}  // namespace common
