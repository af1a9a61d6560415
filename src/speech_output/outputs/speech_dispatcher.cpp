/*
 * Speaks through a SpeechdClient and replaces that client when a request on it fails. The
 * constructors get the library and make the first connection through connect(); speak() and
 * silence() then pass their work as a function to send(), which runs it and, after a failure, runs
 * it again on the client that reopen() made. Events come back through _callback() on another
 * thread and touch nothing but the atomic flag.
 */
#include "speech_output/outputs/speech_dispatcher.h"

#include <array>
#include <exception>
#include <iostream>

namespace speech_output::outputs {
namespace {

constexpr std::array<CallbackType, 3> event_types{CallbackType::BEGIN, CallbackType::CANCEL, CallbackType::END};

}  // namespace

SpeechDispatcher::SpeechDispatcher() : Output(settings, no_client_library) {
    try {
        speechd_ = load_speechd();
    } catch (...) {
        std::cout << "Cannot find Speech Dispatcher. Please install libspeechd2, the Speech Dispatcher client library."
                  << std::endl;
        // speechd_ is still null here, so connect() must not run.
        return;
    }
    connect();
}

SpeechDispatcher::SpeechDispatcher(std::shared_ptr<const SpeechdLibrary> speechd)
    : Output(settings, no_client_library), speechd_(std::move(speechd)) {
    connect();
}

void SpeechDispatcher::connect() {
    try {
        // On failure _client stays null for good: is_active() answers false before it looks at
        // lost_, and send() throws in client() before it could reopen.
        _client = speechd_->SSIPClient("");
    } catch (const std::exception& failure) {
        std::cout << failure.what() << std::endl;
    }
}

SpeechDispatcher::~SpeechDispatcher() = default;

bool SpeechDispatcher::is_active() {
    if (_client == nullptr) {
        return false;
    }
    // With the last try at 10 s, a call at 12 s answers false without connecting and one at 13 s
    // tries again.
    if (lost_ && std::chrono::steady_clock::now() - last_reopen_ >= reopen_interval) {
        reopen();
    }
    return !lost_;
}

bool SpeechDispatcher::is_speaking() const {
    return _is_speaking.load();
}

void SpeechDispatcher::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        silence();
    }
    send([this, text](SpeechdClient& connection) {
        connection.speak(text, [this](CallbackType type) { _callback(type); }, event_types);
    });
}

void SpeechDispatcher::silence() {
    send([](SpeechdClient& connection) { connection.cancel(); });
}

void SpeechDispatcher::close() {
    client().close();
    closed_ = true;
}

void SpeechDispatcher::_callback(CallbackType callback_type) {
    if (callback_type == CallbackType::BEGIN) {
        _is_speaking = true;
    } else if (callback_type == CallbackType::END) {
        _is_speaking = false;
    } else if (callback_type == CallbackType::CANCEL) {
        _is_speaking = false;
    }
}

// libspeechd tells a lost connection from a refused request by nothing but the failure itself, so
// every failure earns one more try on a fresh connection; a service that is merely refusing
// refuses that too, and its failure passes.
void SpeechDispatcher::send(const std::function<void(SpeechdClient&)>& request) {
    SpeechdClient& connection = client();
    try {
        request(connection);
        return;
    } catch (const SSIPCommunicationError&) {
        if (closed_ || !reopen()) {
            throw;
        }
    }
    // Must go through _client: reopen() has destroyed the client that `connection` refers to.
    request(*_client);
}

// Without SPEECHD_ADDRESS this may start the user's service, as the first connection may.
bool SpeechDispatcher::reopen() {
    last_reopen_ = std::chrono::steady_clock::now();
    try {
        // The old client is replaced only once the new one exists, so a failed try leaves _client
        // non-null and client() keeps working.
        std::unique_ptr<SpeechdClient> fresh = speechd_->SSIPClient("");
        _client = std::move(fresh);
        lost_ = false;
    } catch (const std::exception&) {
        lost_ = true;
    }
    return !lost_;
}

SpeechdClient& SpeechDispatcher::client() {
    if (!_client) {
        throw common::AttributeError("Linux Speech Dispatcher has no client connection");
    }
    return *_client;
}

}  // namespace speech_output::outputs
