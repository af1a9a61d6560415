#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "common/error.h"
#include "common/runtime_errors.h"

// The eSpeak NG engine: libespeak-ng, loaded at run time so that a machine without it still
// starts (defined per platform; Windows has none).
namespace speech_output::outputs {

// libespeak-ng cannot be loaded, lacks an export, or its engine cannot start.
class ESpeakLibraryError : public common::ImportError {
public:
    using ImportError::ImportError;
};

// The engine refused a request.
class ESpeakError : public common::RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

class ESpeakCore {
public:
    virtual ~ESpeakCore() = default;

    // Speaks UTF-8 `text`: queued for the sound card and returning at once, or, for an engine
    // that synthesises into a sink, returning once all samples went there. ESpeakError.
    virtual void synth(std::string_view text) = 0;
    // Stops speech in progress and drops what is queued. ESpeakError.
    virtual void cancel() = 0;
};

// Receives the engine's samples (16-bit mono) where they would have gone to the sound card.
using SampleSink = std::function<void(std::span<const short>)>;

// The process's engine, loaded and initialised once by the first call that succeeds and shared
// after that; a failed load is tried again by the next call. That first call decides where the
// sound goes: to the sound card, or, given a sink, into the sink, synthesised on the caller's
// thread; later calls get the engine as it is. ESpeakLibraryError.
std::shared_ptr<ESpeakCore> load_espeak_core(SampleSink sink = {});

}  // namespace speech_output::outputs
