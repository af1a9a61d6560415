// Builds the Linux back ends and the automatic output over them as the program would, and
// prints what came of them after whatever the back ends printed themselves:
//   speech_dispatcher active=<0|1>
//   e_speak active=<0|1>
//   auto outputs=<n> first=<name or none>
// Given a text, the automatic output then speaks it and the probe prints "auto spoke".
#include <cstdio>
#include <iostream>

#include "speech_output/outputs/auto.h"
#include "speech_output/outputs/backend_set.h"
#include "speech_output/outputs/e_speak.h"
#include "speech_output/outputs/speech_dispatcher.h"

int main(int argc, char** argv) {
    using namespace speech_output::outputs;
    SpeechDispatcher dispatcher;
    ESpeak espeak;
    Auto automatic(backend_set("Linux"));
    Output* first = automatic.get_first_available_output();
    std::cout << "speech_dispatcher active=" << dispatcher.is_active() << "\n"
              << "e_speak active=" << espeak.is_active() << "\n"
              << "auto outputs=" << automatic.outputs().size()
              << " first=" << (first != nullptr ? std::string(first->settings().name) : "none") << std::endl;
    if (argc > 1) {
        automatic.output(argv[1]);
        std::cout << "auto spoke" << std::endl;
    }
    return 0;
}
