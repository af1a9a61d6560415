#include "common/platform_info.h"

#include <mutex>
#include <utility>

namespace common {
namespace {

struct OverrideState {
    std::mutex mutex;
    std::optional<PlatformInfo> active;
};

OverrideState& override_state() {
    static OverrideState state;
    return state;
}

}  // namespace

PlatformInfo current_platform() {
    auto& state = override_state();
    {
        const std::lock_guard lock(state.mutex);
        if (state.active) {
            return *state.active;
        }
    }
    return native_platform();
}

ScopedPlatformOverride::ScopedPlatformOverride(PlatformInfo platform) {
    auto& state = override_state();
    const std::lock_guard lock(state.mutex);
    previous_ = std::exchange(state.active, std::move(platform));
}

ScopedPlatformOverride::~ScopedPlatformOverride() {
    auto& state = override_state();
    const std::lock_guard lock(state.mutex);
    state.active = std::move(previous_);
}

}  // namespace common
