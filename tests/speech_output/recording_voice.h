#pragma once

#include <memory>
#include <string>
#include <vector>

#include "native_libs/com.h"

// For tests: a SAPI 5 voice object that records every member call as one line, such as
// "call Speak(<pitch absmiddle="0">x</pitch>, 9)" or "put_ref Voice(Anna)".
namespace speech_output_test {

using native_libs::AutomationObject;
using native_libs::ComValue;

std::string describe(const ComValue& value);

class RecordingToken : public AutomationObject {
public:
    explicit RecordingToken(std::string description) : description(std::move(description)) {}
    ComValue call(std::string_view, const std::vector<ComValue>&) override { return description; }
    ComValue get(std::string_view) override { return {}; }
    void put(std::string_view, const ComValue&) override {}
    void put_ref(std::string_view, const ComValue&) override {}
    std::string description;
};

class RecordingVoice : public AutomationObject {
public:
    // Installed voices, in the engine's order, by description.
    explicit RecordingVoice(const std::vector<std::string>& descriptions);

    ComValue call(std::string_view name, const std::vector<ComValue>& arguments) override;
    ComValue get(std::string_view name) override;
    void put(std::string_view name, const ComValue& value) override;
    void put_ref(std::string_view name, const ComValue& value) override;

    std::vector<std::shared_ptr<RecordingToken>> voices;
    std::shared_ptr<RecordingToken> audio_output = std::make_shared<RecordingToken>("speakers");
    std::vector<std::string> calls;
    bool fail_voices = false;  // GetVoices throws com_error

private:
    std::shared_ptr<RecordingToken> current_;
    std::int32_t rate_ = 0;
    std::int32_t volume_ = 100;
};

}  // namespace speech_output_test
