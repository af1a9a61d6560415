/*
 * Plays a client library in memory: ScopedRecordingLibrary makes every load return the same
 * recorder, which checks each call, writes it down and answers from the test's script. The order
 * inside call decides what a test sees: missing export, argument check, record, failure, answer.
 */
#include "speech_output/recording_client_library.h"

#include <cstdio>

#include "common/error.h"
#include "common/utf.h"

namespace speech_output_test {

using speech_output::ClientArg;

std::string describe(const ClientArg& argument) {
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
        return std::to_string(*number);
    }
    if (const auto* flag = std::get_if<bool>(&argument)) {
        return *flag ? "true" : "false";
    }
    if (const auto* wide = std::get_if<std::u16string>(&argument)) {
        return "u\"" + common::utf16_to_utf8(*wide) + "\"";
    }
    std::string shown = "b\"";
    for (const char byte : std::get<std::string>(argument)) {
        // char may be signed: without the cast 0x82 would be negative and print as ffffff82.
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x20 && code < 0x7f) {
            shown += byte;
        } else {
            // Holds a backslash, x, two digits and the closing NUL.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", code);
            shown += escape;
        }
    }
    return shown + "\"";
}

void RecordingClientLibrary::set_argtypes(std::string_view export_name, std::vector<speech_output::ArgType> types) {
    if (!exports.contains(std::string(export_name))) {
        throw common::AttributeError("function '" + std::string(export_name) + "' not found");
    }
    declared[std::string(export_name)] = std::move(types);
}

std::int32_t RecordingClientLibrary::call(std::string_view export_name, const std::vector<ClientArg>& arguments) {
    const std::string name(export_name);
    if (!exports.contains(name)) {
        throw common::AttributeError("function '" + name + "' not found");
    }
    const auto types = declared.find(name);
    // Comes before the record, so a call refused here leaves no line. An export without declared
    // types passes nullptr.
    speech_output::check_client_arguments(types != declared.end() ? &types->second : nullptr, arguments, cdll);
    std::string line = name + "(";
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        line += (index == 0 ? "" : ", ") + describe(arguments[index]);
    }
    // Written before the failure check: a failing export was still reached.
    calls.push_back(line + ")");
    if (failing.contains(name)) {
        throw common::OSError("exception: access violation in " + name);
    }
    const auto answer = answers.find(name);
    return answer != answers.end() ? answer->second : 0;
}

// The opener keeps a pointer to this object, which therefore must stay at its address while
// installed. `opened` and library_ are declared before opener_ and so exist before it can be
// called.
ScopedRecordingLibrary::ScopedRecordingLibrary(std::shared_ptr<RecordingClientLibrary> library)
    : library_(library), opener_([this](const std::string& libname, bool cdll) {
          opened.push_back(libname);
          library_->libname = libname;
          library_->cdll = cdll;
          return std::shared_ptr<speech_output::ClientLibrary>(library_);
      }) {}

}  // namespace speech_output_test
