#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"

// The client side of Speech Dispatcher: libspeechd, loaded at run time so that a machine
// without it still starts (defined per platform; Windows has none).
namespace speech_output::outputs {

// libspeechd cannot be loaded, or lacks an export this client calls.
class SpeechdLibraryError : public common::ImportError {
public:
    using ImportError::ImportError;
};

// The service cannot be reached, refused a request or was lost; also any request on a closed
// connection.
class SSIPCommunicationError : public common::OSError {
public:
    using OSError::OSError;
};

// The service's speech events.
enum class CallbackType { BEGIN, END, INDEX_MARK, CANCEL, PAUSE, RESUME };

// One connection to the service.
class SpeechdClient {
public:
    using Callback = std::function<void(CallbackType)>;

    virtual ~SpeechdClient() = default;

    // Queues `text` as it stands. From now on the connection's events of `event_types` reach
    // `callback`, on libspeechd's own thread; it must not throw.
    virtual void speak(std::string_view text, Callback callback, std::span<const CallbackType> event_types) = 0;
    // Stops what this connection is saying and drops what it has queued.
    virtual void cancel() = 0;
    // Releases the connection and stops its events; later requests fail, a second close does
    // nothing.
    virtual void close() = 0;
};

class SpeechdLibrary {
public:
    virtual ~SpeechdLibrary() = default;

    // Connects as client `name` to the address in SPEECHD_ADDRESS, or else to the user's own
    // service, which is started when it does not run yet (only then: an address given
    // explicitly is never spawned). SSIPCommunicationError with libspeechd's reason.
    virtual std::unique_ptr<SpeechdClient> SSIPClient(const std::string& name) const = 0;
};

// The process's libspeechd: loaded by the first call that succeeds and shared after that; a
// failed load is tried again by the next call. SpeechdLibraryError.
std::shared_ptr<const SpeechdLibrary> load_speechd();

}  // namespace speech_output::outputs
