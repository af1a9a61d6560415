/*
 * Works out folders and file names by asking which system is running and then following that
 * system's rule. The system flags derive from plat(), and the lookups build on one another:
 * app_path rests on get_executable, app_data_path on home_folder or win_folders. Paths pass from
 * UTF-8 text to fs::path and back through to_path and to_text, so the public functions deal in
 * text alone. ensure_path and prepare_app_data_path may create folders and start_file starts a
 * program; the rest look things up or compute them.
 */
#include "platform_support/paths.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

#include "common/error.h"
#include "common/executable_path.h"
#include "common/format.h"
#include "common/platform_info.h"
#include "common/repr.h"
#include "common/runtime_errors.h"
#include "common/utf.h"
#include "common/utf8_decoder.h"
#include "platform_support/environment.h"
#include "platform_support/process.h"
#include "platform_support/unicode_alnum_table.h"
#include "win_folders/win_folders.h"

namespace platform_support {
namespace {

namespace fs = std::filesystem;

// The name of the run time's own launcher, which a macOS bundle may carry beside the program.
constexpr std::string_view launcher_name = "launcher";

fs::path to_path(std::string_view utf8) {
    return common::path_from_utf8(utf8);
}

std::string to_text(const fs::path& path) {
    return common::path_to_utf8(path);
}

// The result is absolute against the working folder at the time of the call; "." and ".." are
// folded as text, so symbolic links are not followed.
std::string absolute_text(const fs::path& path) {
    return to_text(fs::absolute(path).lexically_normal());
}

// An absolute name replaces the base outright, and an empty one leaves the base with a trailing
// separator, as operator/ of fs::path does.
std::string join(std::string_view base, std::string_view name) {
    return to_text(to_path(base) / to_path(name));
}

// A binary search that needs the ranges sorted and apart: it finds the first range whose last is
// not below the code point, then checks that this range has begun. With ranges 48-57 and 65-90, 60
// lands on the second and fails because 65 > 60.
bool is_letter_or_digit(char32_t code_point) {
    const auto& table = unicode_table::letters_and_digits;
    const auto range = std::lower_bound(
        std::begin(table), std::end(table), code_point,
        [](const unicode_table::CodePointRange& candidate, char32_t value) { return candidate.last < value; });
    return range != std::end(table) && range->first <= code_point;
}

// A path that cannot be examined counts as missing, so ensure_path goes on to try creating it
// instead of a filesystem_error leaving from here.
bool exists_without_failing(const fs::path& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace

std::string plat() {
    return common::current_platform().system;
}

bool is_windows() {
    return plat() == "Windows";
}

bool is_mac() {
    return plat() == "Darwin";
}

bool is_linux() {
    return plat() == "Linux";
}

bool is_frozen() {
    return true;
}

bool is_one_file_bundle() {
    return false;
}

bool is_interactive() {
    return false;
}

std::string get_executable() {
    const std::string recorded = common::executable_path();
    if (!is_mac()) {
        return recorded;
    }
    const fs::path folder = fs::absolute(to_path(recorded).parent_path()).lexically_normal();
    std::vector<std::string> names;
    try {
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            names.push_back(to_text(entry.path().filename()));
        }
    } catch (const fs::filesystem_error& error) {
        throw common::OSError(error.what());
    }
    // Only the first entry bearing the launcher's name is taken out, as list.remove does.
    if (const auto launcher = std::find(names.begin(), names.end(), launcher_name); launcher != names.end()) {
        names.erase(launcher);
    }
    if (names.empty()) {
        throw common::IndexError("list index out of range");
    }
    return to_text(folder / to_path(names.front()));
}

std::string executable_directory() {
    return absolute_text(to_path(get_executable()).parent_path());
}

std::string app_path() {
    return executable_directory();
}

std::string embedded_data_path() {
    return app_path();
}

std::string get_module(std::source_location location) {
    return location.file_name();
}

std::string module_path(std::source_location location) {
    return absolute_text(to_path(get_module(location)).parent_path());
}

std::string home_folder() {
    if (auto home = environment_variable("HOME")) {
        std::string folder = *home;
        // The size test keeps a lone "/" whole: "//" becomes "/", while "/home/user/" becomes
        // "/home/user".
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        // HOME set to empty text still counts as set and gives the root, not the account's folder.
        return folder.empty() ? "/" : folder;
    }
    return account_home_folder();
}

std::string app_data_path(std::string_view app_name) {
    if (is_windows()) {
        return join(win_folders::get_appdata(), app_name);
    }
    if (is_mac()) {
        return join(join(join(home_folder(), "Library"), "Application Support"), app_name);
    }
    if (is_linux()) {
        std::string hidden_name = "." + std::string(app_name);
        // "My App" gives ".My_App"; spaces in the home folder itself stay, as it is joined on
        // afterwards.
        std::replace(hidden_name.begin(), hidden_name.end(), ' ', '_');
        return join(home_folder(), hidden_name);
    }
    throw common::RuntimeError("Unsupported platform");
}

std::string prepare_app_data_path(std::string_view app_name) {
    return ensure_path(app_data_path(app_name));
}

std::string ensure_path(std::string_view path) {
    const fs::path folder = to_path(path);
    if (!exists_without_failing(folder)) {
        std::error_code error;
        const bool created = fs::create_directories(folder, error);
        if (error) {
            throw common::OSError(common::format_printf("[Errno %d] %s: %s", error.value(), error.message().c_str(),
                                                        common::repr(path).c_str()));
        }
        if (!created) {
            // Someone else made it between the test and the creation.
            throw common::OSError("[Errno 17] File exists: " + common::repr(path));
        }
    }
    return std::string(path);
}

std::string documents_path() {
    if (is_windows()) {
        return win_folders::get_my_documents();
    }
    if (is_mac()) {
        return join(home_folder(), "Documents");
    }
    return home_folder();
}

std::optional<std::string> get_applications_path() {
    if (is_windows()) {
        return win_folders::get_program_files();
    }
    if (is_mac()) {
        return "/Applications";
    }
    return std::nullopt;
}

std::string safe_filename(std::string_view filename) {
    std::string kept;
    for (std::size_t position = 0; position < filename.size();) {
        const common::DecodedCodePoint decoded = common::decode_utf8(filename, position);
        const std::string_view original = filename.substr(position, decoded.length);
        position += decoded.length;
        // Bytes that do not decode are dropped, and the scan goes on after them.
        if (!decoded.valid) {
            continue;
        }
        // The range test comes before the narrowing cast, without which U+012D would shrink to
        // 0x2D and pass for "-".
        const bool safe_char = decoded.code_point < 0x80 &&
                               SAFE_FILE_CHARS.find(static_cast<char>(decoded.code_point)) != std::string_view::npos;
        if (safe_char || is_letter_or_digit(decoded.code_point)) {
            kept.append(original);
        }
    }
    const auto first = kept.find_first_not_of(" .");
    if (first == std::string::npos) {
        return {};
    }
    // For " ..report.txt. " first is 3 and last is 12, so 10 characters stay. A last position
    // surely exists here, as text of spaces and full stops alone has already returned.
    const auto last = kept.find_last_not_of(" .");
    return kept.substr(first, last - first + 1);
}

void start_file(std::string_view path) {
    if (is_windows()) {
        shell_open(path);
        return;
    }
    // "open" is the opener of macOS; on Linux that name belongs to openvt, so the
    // desktop's opener is asked instead.
    spawn_detached(is_linux() ? "xdg-open" : "open", path);
}

}  // namespace platform_support
