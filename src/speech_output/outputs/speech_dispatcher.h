#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "speech_output/outputs/base.h"
#include "speech_output/outputs/speechd_client.h"

namespace speech_output::outputs {

// Speaks through the Speech Dispatcher service of a Linux desktop. Built without a client (so
// inactive for good) when libspeechd is missing, with a notice on standard output, or when no
// connection can be made, with the reason there instead.
class SpeechDispatcher : public Output {
public:
    static constexpr OutputSettings settings{.name = "Linux Speech Dispatcher"};

    SpeechDispatcher();
    ~SpeechDispatcher() override;

    // True exactly when a client was made, even after close() or once the service has gone.
    bool is_active() override;
    // Whether the service last reported speech begun rather than ended or cancelled; safe
    // from any thread.
    bool is_speaking() const;

    // Queues `text`, cancelling speech first when `interrupt` is set. Client failures
    // (SSIPCommunicationError) pass through; without a client common::AttributeError.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();
    void close();

    // The handler of the service's events, called on libspeechd's thread.
    void _callback(CallbackType callback_type);

private:
    SpeechdClient& client();

    std::atomic<bool> _is_speaking{false};
    // Declared last: its events stop before the flag goes.
    std::unique_ptr<SpeechdClient> _client;
};

}  // namespace speech_output::outputs
