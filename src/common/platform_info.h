#pragma once

#include <optional>
#include <string>

#include "common/scoped_override.h"

namespace common {

struct PlatformInfo {
    std::string system;  // "Windows", "Linux" or "Darwin", as code compares it
    int bits;            // of this process: 32 or 64

    bool operator==(const PlatformInfo&) const = default;
};

// The system this program was built for and runs on.
PlatformInfo native_platform();

// The innermost live ScopedPlatformOverride's platform, else the native one.
PlatformInfo current_platform();

// For tests: makes current_platform() report another system while alive, so branches for
// other systems can run here. Overrides nest; each restores the one before it, so they must
// end in the reverse order of their start (as scoped objects do).
class ScopedPlatformOverride : public ScopedOverride<std::optional<PlatformInfo>> {
public:
    explicit ScopedPlatformOverride(PlatformInfo platform);
};

}  // namespace common
