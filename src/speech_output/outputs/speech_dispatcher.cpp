#include "speech_output/outputs/speech_dispatcher.h"

#include <array>
#include <exception>
#include <iostream>

namespace speech_output::outputs {
namespace {

constexpr std::array<CallbackType, 3> event_types{CallbackType::BEGIN, CallbackType::CANCEL, CallbackType::END};

}  // namespace

SpeechDispatcher::SpeechDispatcher() : Output(settings, no_client_library) {
    std::shared_ptr<const SpeechdLibrary> speechd;
    try {
        speechd = load_speechd();
    } catch (...) {
        std::cout << "Cannot find Speech Dispatcher. Please install libspeechd2, the Speech Dispatcher client library."
                  << std::endl;
        return;
    }
    try {
        _client = speechd->SSIPClient("");
    } catch (const std::exception& failure) {
        std::cout << failure.what() << std::endl;
    }
}

SpeechDispatcher::~SpeechDispatcher() = default;

bool SpeechDispatcher::is_active() {
    return _client != nullptr;
}

bool SpeechDispatcher::is_speaking() const {
    return _is_speaking.load();
}

void SpeechDispatcher::speak(std::string_view text, const Options& options) {
    if (options.interrupt) {
        silence();
    }
    client().speak(text, [this](CallbackType type) { _callback(type); }, event_types);
}

void SpeechDispatcher::silence() {
    client().cancel();
}

void SpeechDispatcher::close() {
    client().close();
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

SpeechdClient& SpeechDispatcher::client() {
    if (!_client) {
        throw common::AttributeError("Linux Speech Dispatcher has no client connection");
    }
    return *_client;
}

}  // namespace speech_output::outputs
