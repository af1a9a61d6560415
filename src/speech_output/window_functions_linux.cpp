#include "speech_output/window_functions.h"

namespace speech_output {

// There are no Windows windows to look for here.
WindowFunctions* native_window_functions() {
    return nullptr;
}

}  // namespace speech_output
