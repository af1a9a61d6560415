#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/error.h"

// A screen reader's client library: a native library whose exports the back ends call by their
// exact names, through the few signatures they need (up to three arguments, each a 32-bit int
// or a string pointer; a 32-bit int result), with the standard-call or the C convention.
namespace speech_output {

// The parameter types a back end can declare on an export.
enum class ArgType {
    wide_string,  // pointer to NUL-terminated UTF-16
    byte_string,  // pointer to NUL-terminated 8-bit bytes
    int32,        // signed 32-bit integer
};

// One argument: a whole number or truth value (false 0, true 1), a wide string, or bytes.
using ClientArg = std::variant<std::int32_t, bool, std::u16string, std::string>;

// The chosen file does not exist.
class ClientLibraryNotFoundError : public common::FileNotFoundError {
public:
    using FileNotFoundError::FileNotFoundError;
};

// The file exists but is no library the system can load here (other bitness, missing
// dependency, not a library at all).
class ClientLibraryLoadError : public common::OSError {
public:
    using OSError::OSError;
};

class ClientLibrary {
public:
    virtual ~ClientLibrary() = default;

    // Declares an export's parameter types for every later call of it.
    // common::AttributeError when the library has no export of exactly that name.
    virtual void set_argtypes(std::string_view export_name, std::vector<ArgType> types) = 0;

    // Calls an export and answers its result. Without declared types the arguments pass by
    // the default rules (number or truth value as int32, u16string as wide, string as bytes).
    // common::AttributeError for a missing export; common::TypeError, before the export is
    // reached, for an argument that does not fit its declared type or too many arguments.
    virtual std::int32_t call(std::string_view export_name, const std::vector<ClientArg>& arguments = {}) = 0;
};

// The checks every call makes before an export is reached: `declared` holds the export's declared
// parameter types, or is null when none were declared. Only the C convention lets the caller pass
// more arguments than were declared. common::TypeError for an argument that does not fit.
void check_client_arguments(const std::vector<ArgType>* declared, const std::vector<ClientArg>& arguments, bool cdll);

// Loads the library at `path` for the C convention (cdll) or standard call; it stays loaded
// until the process ends. ClientLibraryNotFoundError or ClientLibraryLoadError.
std::shared_ptr<ClientLibrary> open_client_library(const std::string& path, bool cdll);

}  // namespace speech_output
