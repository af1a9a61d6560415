/*
 * Plays a speech engine's voice object and keeps each call, read and write as a line in `calls`.
 * GetVoices hands out the tokens made by the constructor, a test subject can pass one back through
 * put_ref to make it current, and reading Voice returns it. Rate and volume live here as plain
 * numbers, so a value put is the value read next.
 */
#include "speech_output/recording_voice.h"

namespace speech_output_test {
namespace {

// The voice list, walked through Count and Item as the engine's own collection is.
class TokenList : public AutomationObject {
public:
    explicit TokenList(std::vector<std::shared_ptr<RecordingToken>> tokens) : tokens_(std::move(tokens)) {}
    // The member name is ignored: any call is taken as Item with a zero-based index, and an index
    // outside the list throws std::out_of_range.
    ComValue call(std::string_view, const std::vector<ComValue>& arguments) override {
        return std::shared_ptr<AutomationObject>(tokens_.at(std::get<std::int32_t>(arguments.at(0))));
    }
    ComValue get(std::string_view) override { return static_cast<std::int32_t>(tokens_.size()); }
    void put(std::string_view, const ComValue&) override {}
    void put_ref(std::string_view, const ComValue&) override {}

private:
    std::vector<std::shared_ptr<RecordingToken>> tokens_;
};

}  // namespace

std::string describe(const ComValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&value)) {
        // An empty pointer or another kind of object gives null here and ends up as "?".
        if (auto* token = dynamic_cast<RecordingToken*>(object->get())) {
            return token->description;
        }
    }
    return "?";
}

RecordingVoice::RecordingVoice(const std::vector<std::string>& descriptions) {
    for (const std::string& description : descriptions) {
        voices.push_back(std::make_shared<RecordingToken>(description));
    }
    // With no voices the current one is a token outside the list, so Voice has an object to return
    // even then.
    current_ = voices.empty() ? std::make_shared<RecordingToken>("none") : voices.front();
}

ComValue RecordingVoice::call(std::string_view name, const std::vector<ComValue>& arguments) {
    std::string line = "call " + std::string(name) + "(";
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        line += (index == 0 ? "" : ", ") + describe(arguments[index]);
    }
    calls.push_back(line + ")");
    if (name == "GetVoices") {
        if (fail_voices) {
            throw native_libs::com_error("(-2147467259, 'Unspecified error', None, None)", -2147467259);
        }
        // The list gets its own copy of the pointers but shares the tokens, so a token taken from
        // it is the very object in `voices`.
        return std::shared_ptr<AutomationObject>(std::make_shared<TokenList>(voices));
    }
    return std::int32_t{1};
}

ComValue RecordingVoice::get(std::string_view name) {
    calls.push_back("get " + std::string(name));
    if (name == "Voice") {
        // The value holds pointers to the base type, hence the explicit conversion.
        return std::shared_ptr<AutomationObject>(current_);
    }
    if (name == "AudioOutput") {
        return std::shared_ptr<AutomationObject>(audio_output);
    }
    // Any name not handled above, not only the volume, reads volume_.
    return name == "Rate" ? rate_ : volume_;
}

void RecordingVoice::put(std::string_view name, const ComValue& value) {
    // Recorded before std::get, which throws if the value is not a 32-bit integer.
    calls.push_back("put " + std::string(name) + "(" + describe(value) + ")");
    (name == "Rate" ? rate_ : volume_) = std::get<std::int32_t>(value);
}

void RecordingVoice::put_ref(std::string_view name, const ComValue& value) {
    calls.push_back("put_ref " + std::string(name) + "(" + describe(value) + ")");
    if (name == "Voice") {
        // The object has to be a RecordingToken; for any other the cast leaves current_ null.
        current_ = std::dynamic_pointer_cast<RecordingToken>(std::get<std::shared_ptr<AutomationObject>>(value));
    }
}

}  // namespace speech_output_test
