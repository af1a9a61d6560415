/*
 * Turns each use of the automation object into a text line in `calls`, with show writing the
 * arguments. Only call looks at the script a test sets up: it records first, then throws for a
 * name in `failing`, then gives the answer stored for it.
 */
#include "speech_output/recording_automation_object.h"

#include <cstdio>

#include "native_libs/com_errors.h"

namespace speech_output_test {

using native_libs::ComValue;

std::string show(const ComValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return "\"" + *text + "\"";
    }
    if (const auto* flag = std::get_if<bool>(&value)) {
        return *flag ? "true" : "false";
    }
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return std::to_string(*number);
    }
    if (const auto* real = std::get_if<double>(&value)) {
        char shown[32];
        // The word "real" keeps a double apart from a whole number: 1.0 gives "real 1", while the
        // integer gives "1".
        std::snprintf(shown, sizeof shown, "real %g", *real);
        return shown;
    }
    if (std::holds_alternative<std::monostate>(value)) {
        return "None";
    }
    return "<object>";
}

ComValue RecordingAutomationObject::call(std::string_view name, const std::vector<ComValue>& arguments) {
    std::string line = std::string(name) + "(";
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        line += (index == 0 ? "" : ", ") + show(arguments[index]);
    }
    // Stored before the failure check, so a call that throws is still on record.
    calls.push_back(line + ")");
    const std::string member(name);
    if (failing.contains(member)) {
        throw native_libs::com_error("(-2147352567, 'Exception occurred.', None, None)", -2147352567);
    }
    const auto answer = answers.find(member);
    return answer == answers.end() ? ComValue{} : answer->second;
}

ComValue RecordingAutomationObject::get(std::string_view name) {
    calls.push_back("get " + std::string(name));
    // Reads are recorded but always give the empty value; `answers` and `failing` do not apply.
    return {};
}

void RecordingAutomationObject::put(std::string_view name, const ComValue& value) {
    calls.push_back("put " + std::string(name) + "(" + show(value) + ")");
}

void RecordingAutomationObject::put_ref(std::string_view name, const ComValue& value) {
    calls.push_back("put_ref " + std::string(name) + "(" + show(value) + ")");
}

}  // namespace speech_output_test
