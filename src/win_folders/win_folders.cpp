/*
 * Turns a CSIDL into a UTF-8 path. Each getter hands its own constant to _get_path_buf, which has
 * query_folder fill a local buffer, lets _err_unless_zero throw on a nonzero result and converts
 * what precedes the first zero. No state is kept between calls, so a ScopedFolderQuery alive at
 * the moment of the call decides the answer.
 */
#include "win_folders/win_folders.h"

#include <algorithm>
#include <array>

#include "common/format.h"
#include "common/utf.h"
#include "win_folders/folder_query.h"

namespace win_folders {

// Zero alone passes; positive codes throw as well as negative ones. The number is printed signed,
// so 0x80070005 reads "Failed to retrieve windows path: -2147024891".
std::int32_t _err_unless_zero(std::int32_t result) {
    if (result == 0) {
        return result;
    }
    throw WinFoldersError(common::format_printf("Failed to retrieve windows path: %d", result));
}

std::string _get_path_buf(int csidl) {
    // The braces zero all 260 units, so a shorter text is terminated even when the query writes no
    // zero itself.
    std::array<char16_t, max_path> buffer{};
    // Must precede any look at the buffer: after a failed query its content would pass for an
    // empty or partial path.
    _err_unless_zero(query_folder(csidl, buffer.data()));
    // The shell's text ends at its first zero, whatever follows in the buffer; an answer that
    // fills the buffer without one ends with the buffer.
    const auto end = std::find(buffer.begin(), buffer.end(), u'\0');
    // The length is given explicitly because a full buffer has no terminator for a pointer-only
    // view to stop at.
    return common::utf16_to_utf8(std::u16string_view(buffer.data(), static_cast<std::size_t>(end - buffer.begin())));
}

std::string get_local_appdata() {
    return _get_path_buf(PathConstants::CSIDL_LOCAL_APPDATA);
}
std::string get_appdata() {
    return _get_path_buf(PathConstants::CSIDL_APPDATA);
}
std::string get_desktop() {
    return _get_path_buf(PathConstants::CSIDL_DESKTOP);
}
std::string get_programs() {
    return _get_path_buf(PathConstants::CSIDL_PROGRAMS);
}
std::string get_admin_tools() {
    return _get_path_buf(PathConstants::CSIDL_ADMINTOOLS);
}
std::string get_common_admin_tools() {
    return _get_path_buf(PathConstants::CSIDL_COMMON_ADMINTOOLS);
}
std::string get_common_appdata() {
    return _get_path_buf(PathConstants::CSIDL_COMMON_APPDATA);
}
std::string get_common_documents() {
    return _get_path_buf(PathConstants::CSIDL_COMMON_DOCUMENTS);
}
std::string get_cookies() {
    return _get_path_buf(PathConstants::CSIDL_COOKIES);
}
std::string get_history() {
    return _get_path_buf(PathConstants::CSIDL_HISTORY);
}
std::string get_internet_cache() {
    return _get_path_buf(PathConstants::CSIDL_INTERNET_CACHE);
}
std::string get_my_pictures() {
    return _get_path_buf(PathConstants::CSIDL_MYPICTURES);
}
std::string get_personal() {
    return _get_path_buf(PathConstants::CSIDL_PERSONAL);
}
std::string get_program_files() {
    return _get_path_buf(PathConstants::CSIDL_PROGRAM_FILES);
}
std::string get_program_files_common() {
    return _get_path_buf(PathConstants::CSIDL_PROGRAM_FILES_COMMON);
}
std::string get_system() {
    return _get_path_buf(PathConstants::CSIDL_SYSTEM);
}
std::string get_windows() {
    return _get_path_buf(PathConstants::CSIDL_WINDOWS);
}
std::string get_favorites() {
    return _get_path_buf(PathConstants::CSIDL_FAVORITES);
}
std::string get_startup() {
    return _get_path_buf(PathConstants::CSIDL_STARTUP);
}
std::string get_recent() {
    return _get_path_buf(PathConstants::CSIDL_RECENT);
}

}  // namespace win_folders
