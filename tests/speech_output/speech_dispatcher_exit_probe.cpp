// Speaks through the Speech Dispatcher of SPEECHD_ADDRESS, then once more from an exit handler
// that runs after every object that exit destroys, and waits there for the service's END.
// Prints "speaking ended during exit" once the END came in; exit status 1 without a connection.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "speech_output/outputs/speech_dispatcher.h"

namespace {

using speech_output::outputs::CallbackType;
using speech_output::outputs::SpeechDispatcher;

// Never freed, as the program keeps its outputs.
SpeechDispatcher* dispatcher = nullptr;

bool wait_until_silent() {
    for (int tries = 0; tries < 1000 && dispatcher->is_speaking(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !dispatcher->is_speaking();
}

void speak_during_exit() {
    // Only the service's END can clear it.
    dispatcher->_callback(CallbackType::BEGIN);
    dispatcher->speak("Charge monitor disabled.");
    if (wait_until_silent()) {
        std::puts("speaking ended during exit");
    }
}

}  // namespace

int main() {
    // Registered before anything of the back end exists, so it runs after all of that is gone.
    std::atexit(speak_during_exit);
    dispatcher = new SpeechDispatcher;
    if (!dispatcher->is_active()) {
        return 1;
    }
    dispatcher->_callback(CallbackType::BEGIN);
    dispatcher->speak("Battery fully charged!");
    return wait_until_silent() ? 0 : 1;
}
