#pragma once

#include <cstddef>

namespace play_sound {

// For tests: how many playbin pipelines made by _play_sound_nix are not yet finalised. A sound
// that was not waited for keeps its pipeline until it ends or fails, then lets it go.
std::size_t live_pipeline_count();

}  // namespace play_sound
