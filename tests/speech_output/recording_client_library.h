#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "speech_output/client_library.h"
#include "speech_output/load_library.h"

// For tests: a client library in memory that records every call as one line and answers each
// export from a script. Arguments are written by kind, so a test sees what would reach the
// export: 7 and true/false for numbers and truth values, u"text" for a wide string (UTF-16,
// shown as UTF-8), b"\x82\xa0" for bytes (non-ASCII as hexadecimal escapes).
//   nvdaController_speakText(u"Battery half charged.")
//   PCTKPRead(b"\x82\xa0", 0, 1)
namespace speech_output_test {

class RecordingClientLibrary : public speech_output::ClientLibrary {
public:
    // The name the library was opened by, and its convention (set by Opener).
    std::string libname;
    bool cdll = false;

    // Exports the library has: an export not in this set is missing (common::AttributeError).
    std::set<std::string> exports;
    // What an export answers; 0 when nothing is set.
    std::map<std::string, std::int32_t> answers;
    // Exports whose call throws common::OSError, as a failing native call would.
    std::set<std::string> failing;
    // One line per call that reached an export, in call order.
    std::vector<std::string> calls;
    // The parameter types declared on each export, as set_argtypes received them.
    std::map<std::string, std::vector<speech_output::ArgType>> declared;

    explicit RecordingClientLibrary(std::set<std::string> exports) : exports(std::move(exports)) {}

    void set_argtypes(std::string_view export_name, std::vector<speech_output::ArgType> types) override;
    std::int32_t call(std::string_view export_name, const std::vector<speech_output::ClientArg>& arguments) override;
};

std::string describe(const speech_output::ClientArg& argument);

// While alive, load_library answers `library` for every file name; `opened` lists the names
// asked for, in order, and the library remembers the last name and convention.
class ScopedRecordingLibrary {
public:
    explicit ScopedRecordingLibrary(std::shared_ptr<RecordingClientLibrary> library);

    std::vector<std::string> opened;

private:
    std::shared_ptr<RecordingClientLibrary> library_;
    speech_output::ScopedClientLibraryOpener opener_;
};

}  // namespace speech_output_test
