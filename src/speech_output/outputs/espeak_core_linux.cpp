#include <espeak-ng/speak_lib.h>

#include <mutex>
#include <string>

#include "common/format.h"
#include "native_libs/native_library.h"
#include "speech_output/outputs/espeak_core.h"

namespace speech_output::outputs {
namespace {

constexpr const char* library_file = "libespeak-ng.so.1";

struct Exports {
    decltype(&espeak_Initialize) initialize;
    decltype(&espeak_SetSynthCallback) set_synth_callback;
    decltype(&espeak_Synth) synth;
    decltype(&espeak_Cancel) cancel;
};

// The engine calls back without context; there is one engine per process, so one sink.
SampleSink& sample_sink() {
    static SampleSink sink;
    return sink;
}

int pass_samples(short* samples, int count, espeak_EVENT*) {
    if (samples != nullptr && count > 0 && sample_sink()) {
        sample_sink()(std::span<const short>(samples, static_cast<std::size_t>(count)));
    }
    return 0;  // go on synthesising
}

class Core : public ESpeakCore {
public:
    explicit Core(Exports exports) : exports_(exports) {}

    void synth(std::string_view text) override {
        const std::string terminated(text);
        const espeak_ERROR result = exports_.synth(terminated.c_str(), terminated.size() + 1, 0, POS_CHARACTER, 0,
                                                   espeakCHARS_UTF8, nullptr, nullptr);
        if (result != EE_OK) {
            throw ESpeakError(common::format_printf("eSpeak NG did not take the text (error %d)", result));
        }
    }

    void cancel() override {
        const espeak_ERROR result = exports_.cancel();
        if (result != EE_OK) {
            throw ESpeakError(common::format_printf("eSpeak NG did not stop (error %d)", result));
        }
    }

private:
    Exports exports_;
};

template <typename Function>
void resolve(void* library, const char* name, Function& function) {
    native_libs::native_library::resolve_export<ESpeakLibraryError>(library, library_file, name, function);
}

std::shared_ptr<ESpeakCore> start_engine(SampleSink sink) {
    std::string failure;
    void* library = native_libs::native_library::open(library_file, failure);
    if (library == nullptr) {
        throw ESpeakLibraryError(failure);
    }
    Exports exports{};
    try {
        resolve(library, "espeak_Initialize", exports.initialize);
        resolve(library, "espeak_SetSynthCallback", exports.set_synth_callback);
        resolve(library, "espeak_Synth", exports.synth);
        resolve(library, "espeak_Cancel", exports.cancel);
    } catch (...) {
        native_libs::native_library::close(library);
        throw;
    }
    const espeak_AUDIO_OUTPUT output = sink ? AUDIO_OUTPUT_SYNCHRONOUS : AUDIO_OUTPUT_PLAYBACK;
    // Without DONT_EXIT a missing voice data folder would end the whole program. With it, a
    // failed start answers 0 instead of the sample rate, and an engine started that way blocks
    // for ever in its first espeak_Synth. The library stays loaded even then: the start may
    // have left an audio thread running in it.
    if (exports.initialize(output, 0, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) {
        throw ESpeakLibraryError("eSpeak NG could not start (is espeak-ng-data installed?)");
    }
    if (sink) {
        sample_sink() = std::move(sink);
        exports.set_synth_callback(pass_samples);
    }
    // Stays loaded until the process ends: the engine keeps threads of its own.
    return std::make_shared<Core>(exports);
}

}  // namespace

std::shared_ptr<ESpeakCore> load_espeak_core(SampleSink sink) {
    static std::mutex mutex;
    static std::shared_ptr<ESpeakCore> engine;
    const std::lock_guard lock(mutex);
    if (!engine) {
        engine = start_engine(std::move(sink));
    }
    return engine;
}

}  // namespace speech_output::outputs
