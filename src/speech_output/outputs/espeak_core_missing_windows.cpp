/*
 * Meets the engine loader's declaration on Windows by refusing each call, sink or not.
 */
#include "speech_output/outputs/espeak_core.h"

namespace speech_output::outputs {

std::shared_ptr<ESpeakCore> load_espeak_core(SampleSink) {
    throw ESpeakLibraryError("libespeak-ng does not exist on Windows");
}

}  // namespace speech_output::outputs
