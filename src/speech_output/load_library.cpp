#include "speech_output/load_library.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "common/platform_info.h"
#include "common/utf.h"
#include "platform_support/paths.h"

namespace speech_output {
namespace {

namespace fs = std::filesystem;

fs::path to_path(const std::string& utf8) {
    return common::path_from_utf8(utf8);
}

bool exists_without_failing(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

// Windows file names are not case-sensitive: "NVDA.DLL" is as much a library as "nvda.dll".
bool has_dll_extension(const fs::path& path) {
    const std::string extension = common::path_to_utf8(path.extension());
    return extension.size() == 4 && extension[0] == '.' &&
           std::equal(extension.begin() + 1, extension.end(), "dll", [](char found, char expected) {
               return std::tolower(static_cast<unsigned char>(found)) == expected;
           });
}

ScopedClientLibraryOpener*& active_opener() {
    static ScopedClientLibraryOpener* opener = nullptr;
    return opener;
}

}  // namespace

ScopedClientLibraryOpener::ScopedClientLibraryOpener(Opener open)
    : ScopedOverride(active_opener(), this), open_(std::move(open)) {}

std::string find_library_file(const std::string& libname) {
    // A native build always counts as packaged (is_frozen), so the first candidate is the
    // data folder's speech_output\lib; the other arm is the unpackaged layout, kept so the
    // rule reads as a whole and holds for a build that one day reports otherwise.
    const fs::path first =
        platform_support::is_frozen()
            ? to_path(platform_support::embedded_data_path()) / "speech_output" / "lib" / to_path(libname)
            : to_path(platform_support::module_path()) / "lib" / to_path(libname);
    if (exists_without_failing(first)) {
        return common::path_to_utf8(first);
    }
    const fs::path second =
        to_path(platform_support::embedded_data_path()) / "lib" / "speech_output" / "lib" / to_path(libname);
    return common::path_to_utf8(exists_without_failing(second) ? second : first);
}

std::shared_ptr<ClientLibrary> load_library(const std::string& libname, bool cdll) {
    if (const ScopedClientLibraryOpener* opener = active_opener()) {
        return opener->open(libname, cdll);
    }
    return open_client_library(find_library_file(libname), cdll);
}

std::vector<std::string> client_library_files(const std::string& folder) {
    std::vector<std::string> libraries;
    std::error_code error;
    for (fs::directory_iterator entry(to_path(folder), error), end; !error && entry != end; entry.increment(error)) {
        if (has_dll_extension(entry->path())) {
            libraries.push_back(common::path_to_utf8(entry->path()));
        }
    }
    return libraries;
}

std::vector<std::pair<std::string, std::vector<std::string>>> find_datafiles() {
    if (common::current_platform().system != "Windows") {
        return {};
    }
    return {{common::path_to_utf8(fs::path("speech_output") / "lib"),
             client_library_files(common::path_to_utf8(to_path(platform_support::module_path()) / "lib"))}};
}

}  // namespace speech_output
