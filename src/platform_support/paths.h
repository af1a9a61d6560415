#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <string_view>

// The folders a program needs on Windows, macOS and Linux: its own, its components', the
// user's. Texts are UTF-8 paths; paths are joined by the running system's rules.
// The system flags follow common::current_platform(), so tests can take other systems' branches.
namespace platform_support {

// The characters safe_filename keeps besides letters and digits.
inline constexpr std::string_view SAFE_FILE_CHARS = "'-_.()[]{}!@#$%^&+=`~ ";

// The system's name as the platform reports it: "Windows", "Darwin", "Linux" or another.
std::string plat();
bool is_windows();  // plat() is exactly "Windows"
bool is_mac();      // exactly "Darwin"
bool is_linux();    // exactly "Linux"

// True: a native build is a packaged executable (every component carries the compiled-build mark).
bool is_frozen();
// False: a native build is never unpacked from a one-file bundle, so no bundle folder is recorded.
bool is_one_file_bundle();
// False: the main component of a native build always has a file.
bool is_interactive();

// The executable path recorded for the process, unchanged. On macOS: the first entry, in
// listing order, of the absolute folder of that path other than the run time's launcher;
// common::IndexError when there is none.
std::string get_executable();
// The absolute folder of get_executable().
std::string executable_directory();
std::string app_path();            // executable_directory()
std::string embedded_data_path();  // app_path(): the folder that holds the program

// The source file of the code at `location`: callers hand in their own, so the default names
// the calling component. module_path answers its absolute folder.
std::string get_module(std::source_location location = std::source_location::current());
std::string module_path(std::source_location location = std::source_location::current());

// The per-user application-data folder for app_name; nothing is created or examined.
//   Windows: win_folders::get_appdata() joined with app_name
//   macOS:   home/"Library"/"Application Support"/app_name
//   Linux:   home/("." + app_name with each space turned into "_")
// Any other system: common::RuntimeError "Unsupported platform".
std::string app_data_path(std::string_view app_name);
// app_data_path(app_name), created when missing.
std::string prepare_app_data_path(std::string_view app_name);

// Windows: get_my_documents(); macOS: home/"Documents"; any other system: the home folder.
std::string documents_path();
// Windows: get_program_files(); macOS: "/Applications"; any other system: nothing.
std::optional<std::string> get_applications_path();

// Keeps the characters of SAFE_FILE_CHARS and Unicode letters and digits, then trims spaces
// and full stops from both ends. May answer empty text.
std::string safe_filename(std::string_view filename);

// Creates the folder and every missing one above it when nothing exists at `path`; answers
// `path` unchanged. A folder that cannot be created throws common::OSError.
std::string ensure_path(std::string_view path);

// Opens the file with its associated program without waiting for it: the shell's open action
// on Windows; elsewhere the opener ("xdg-open" on Linux, "open" on any other system) found
// along the search path and started with `path` as its one argument, never through a shell.
// A missing file type handler or opener throws common::OSError.
void start_file(std::string_view path);

// The home folder: HOME when set, else the home folder of the user's account.
std::string home_folder();

}  // namespace platform_support
