/*
 * Answers which platform the code should act on: the override in a single mutex-guarded slot when
 * one is set, else the native platform. ScopedPlatformOverride lends its base that slot and mutex,
 * and the base fills and restores it.
 */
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
            // Returned as a copy, made while the lock is still held.
            return *state.active;
        }
    }
    return native_platform();
}

ScopedPlatformOverride::ScopedPlatformOverride(PlatformInfo platform)
    : ScopedOverride(override_state().active, std::move(platform), &override_state().mutex) {}

}  // namespace common
