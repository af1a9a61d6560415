#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string_view>

#include "speech_output/outputs/base.h"
#include "speech_output/outputs/speechd_client.h"

namespace speech_output::outputs {

// Speaks through the Speech Dispatcher service of a Linux desktop. Built without a client (so
// inactive for good) when libspeechd is missing, with a notice on standard output, or when no
// connection can be made, with the reason there instead. A connection lost later (the service
// ended or was restarted) is opened anew, so speech goes on once the service is back.
class SpeechDispatcher : public Output {
public:
    static constexpr OutputSettings settings{.name = "Linux Speech Dispatcher", .has_speak = true};

    SpeechDispatcher();
    // Connects through `speechd` instead of the process's libspeechd.
    explicit SpeechDispatcher(std::shared_ptr<const SpeechdLibrary> speechd);
    ~SpeechDispatcher() override;

    // True when a client was made, even after close(), unless its connection was lost and
    // could not be opened again. While lost, a new connection is tried at most once every
    // reopen_interval; the answer never throws.
    bool is_active() override;
    // Whether the service last reported speech begun rather than ended or cancelled; safe
    // from any thread.
    bool is_speaking() const;

    // Queues `text`, cancelling speech first when `interrupt` is set. A request that fails is
    // sent once more on a new connection (not after close()); when none can be opened, the
    // first failure (SSIPCommunicationError) passes through. Without a client
    // common::AttributeError.
    void speak(std::string_view text, const Options& options = {}) override;
    void silence();
    // Requests fail from now on, and no new connection is opened for them.
    void close();

    static constexpr std::chrono::seconds reopen_interval{3};

    // The handler of the service's events, called on libspeechd's thread.
    void _callback(CallbackType callback_type);

private:
    void connect();
    SpeechdClient& client();
    void send(const std::function<void(SpeechdClient&)>& request);
    bool reopen();

    std::shared_ptr<const SpeechdLibrary> speechd_;
    bool closed_ = false;
    bool lost_ = false;
    std::chrono::steady_clock::time_point last_reopen_;
    std::atomic<bool> _is_speaking{false};
    // Declared last: its events stop before the flag goes.
    std::unique_ptr<SpeechdClient> _client;
};

}  // namespace speech_output::outputs
