#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "native_libs/automation.h"

// For tests: a screen reader's automation object that records every member call as one line,
// with each argument shown by kind, so a test sees what would reach IDispatch: a text quoted,
// a truth value as true/false (VT_BOOL), a whole number as digits (VT_I4).
//   SayString("      Battery half charged.", false)
//   SayString("", 0)
namespace speech_output_test {

class RecordingAutomationObject : public native_libs::AutomationObject {
public:
    // What a method answers; nothing (VT_EMPTY) when not set.
    std::map<std::string, native_libs::ComValue> answers;
    // Methods whose call throws com_error, as a failing member does.
    std::set<std::string> failing;
    std::vector<std::string> calls;

    native_libs::ComValue call(std::string_view name, const std::vector<native_libs::ComValue>& arguments) override;
    native_libs::ComValue get(std::string_view name) override;
    void put(std::string_view name, const native_libs::ComValue& value) override;
    void put_ref(std::string_view name, const native_libs::ComValue& value) override;
};

std::string show(const native_libs::ComValue& value);

}  // namespace speech_output_test
