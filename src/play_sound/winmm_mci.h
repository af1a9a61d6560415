#pragma once

#include "play_sound/mci.h"

namespace play_sound {

// The real MCI of winmm (Windows builds only).
Mci& winmm_mci();

}  // namespace play_sound
