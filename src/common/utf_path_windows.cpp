#include "common/utf.h"
#include "common/utf_windows.h"

namespace common {

// Converting here rather than through the library's codecvt keeps malformed text from
// throwing: a name on disk may hold an unpaired surrogate.
std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(to_wide(utf8));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return from_wide(path.native());
}

}  // namespace common
