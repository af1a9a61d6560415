/*
 * Finds and loads native libraries by the rules of the running system. TYPES holds an entry for
 * each known system, with its loader, function type factory, file prefix and extension. The entry
 * is picked anew on each request, so a change to the table takes effect at the next call.
 * load_library builds the full path and hands it to that entry's loader.
 */
#include "native_libs/native_libs.h"

#include <filesystem>
#include <system_error>

#include "common/format.h"
#include "common/platform_info.h"
#include "common/repr.h"
#include "common/utf.h"

namespace native_libs {
namespace {

namespace fs = std::filesystem;

LibraryTypes types_for(CallingConvention convention, std::string prefix, std::string extension) {
    return LibraryTypes{[convention](const std::string& file) { return open_library(file, convention); },
                        FunctionTypeFactory(convention), std::move(prefix), std::move(extension)};
}

TypesTable initial_types() {
    TypesTable types{{"Linux", types_for(CallingConvention::c_call, "lib", ".so")},
                     {"Darwin", types_for(CallingConvention::c_call, "lib", ".dylib")}};
    if (common::current_platform().system == "Windows") {
        types.emplace_back("Windows", types_for(CallingConvention::standard_call, "", ".dll"));
    }
    return types;
}

// The first entry with the system's name wins. The reference points into the table, so it should
// not be kept across a change to it.
const LibraryTypes& current_types() {
    const std::string system = common::current_platform().system;
    for (const auto& [name, types] : TYPES()) {
        if (name == system) {
            return types;
        }
    }
    throw common::KeyError(common::repr(system));
}

// The absolute form needs the working folder, which may be gone: that is the system's failure,
// reported as such rather than as the standard library's own kind.
fs::path absolute_form(const fs::path& file) {
    std::error_code error;
    fs::path result = fs::absolute(file, error);
    if (error) {
        throw common::OSError(common::format_printf("[Errno %d] %s", error.value(), error.message().c_str()));
    }
    return result;
}

std::shared_ptr<Library> do_load(const std::string& file) {
    return current_types().loader(file);
}

}  // namespace

TypesTable& TYPES() {
    // Built on first use and then shared: callers get a reference and can change the entries.
    static TypesTable types = initial_types();
    return types;
}

std::string find_library_path(const std::string& libname, const std::string& x86_path, const std::string& x64_path) {
    const std::string file_name = current_types().prefix + libname;
    const std::string& folder = common::current_platform().bits == 64 ? x64_path : x86_path;
    const fs::path joined = common::path_from_utf8(folder) / common::path_from_utf8(file_name);
    // The extension is added as text because replace_extension would cut a dotted name: libfoo1.2
    // has to give libfoo1.2.so, not libfoo1.so.
    const fs::path file = common::path_from_utf8(common::path_to_utf8(joined) + get_library_extension());
    // Folds "." and ".." by text alone, without looking at the disk: /a/b/../c becomes /a/c.
    return common::path_to_utf8(absolute_form(file).lexically_normal());
}

std::shared_ptr<Library> load_library(const std::string& library, const std::string& x86_path,
                                      const std::string& x64_path) {
    const std::string path = find_library_path(library, x86_path, x64_path);
    std::shared_ptr<Library> loaded = do_load(path);
    // open_library throws when it fails, so a null can only come from another loader put in the
    // table.
    if (!loaded) {
        throw LibraryLoadError(common::format_printf("unable to load %s. Provided library path: %s",
                                                     common::repr(library).c_str(), common::repr(path).c_str()));
    }
    return loaded;
}

FunctionTypeFactory get_functype() {
    return current_types().functype;
}

std::string get_library_extension() {
    return current_types().extension;
}

}  // namespace native_libs
