/*
 * Stands in for libspeechd on Windows, where each load throws SpeechdLibraryError.
 */
#include "speech_output/outputs/speechd_client.h"

namespace speech_output::outputs {

std::shared_ptr<const SpeechdLibrary> load_speechd() {
    throw SpeechdLibraryError("libspeechd does not exist on Windows");
}

}  // namespace speech_output::outputs
