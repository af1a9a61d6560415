#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/error.h"
#include "native_libs/function_type.h"
#include "native_libs/library.h"

// Loads a native library by a bare name, following the naming rules and calling convention of
// the system the process runs on, from the folder named for the process's bitness.
namespace native_libs {

inline constexpr double version = 0.21;

// Opens the library at a full path. Failures to open are the system's common::OSError; a
// loader may also give back nullptr, which load_library reports as LibraryLoadError.
using Loader = std::function<std::shared_ptr<Library>(const std::string& file)>;

// One system's rules.
struct LibraryTypes {
    Loader loader;
    FunctionTypeFactory functype;  // same convention as loader
    std::string prefix;            // put before a bare name
    std::string extension;         // put after the file name
};

// Entries keyed by the system's name as the platform reports it, in the order they were added.
using TypesTable = std::vector<std::pair<std::string, LibraryTypes>>;

// "Linux" and "Darwin" (lib*.so, lib*.dylib, C convention), then "Windows" (*.dll, standard call)
// only when the system reports itself as "Windows" at the first use. Open to change: every
// operation looks the current system's entry up anew.
TypesTable& TYPES();

class LibraryLoadError : public common::OSError {
public:
    using OSError::OSError;
};

// The absolute path of prefix + libname + extension in x64_path (a 64-bit process) or x86_path
// (otherwise), each "." by default: the working folder at the time of the call. The prefix and
// the extension are added even when the name has them already; the file need not exist.
// common::KeyError naming the system when TYPES has no entry for it; common::OSError "[Errno N]
// reason" when the working folder cannot be read (it was removed, for one).
std::string find_library_path(const std::string& libname, const std::string& x86_path = ".",
                              const std::string& x64_path = ".");

// Opens the library at find_library_path with the current system's loader. The loader's own
// failure passes unchanged; LibraryLoadError when the loader gives back nothing.
std::shared_ptr<Library> load_library(const std::string& library, const std::string& x86_path = ".",
                                      const std::string& x64_path = ".");

// The current system's entry's fields; common::KeyError as above.
FunctionTypeFactory get_functype();
std::string get_library_extension();

}  // namespace native_libs
