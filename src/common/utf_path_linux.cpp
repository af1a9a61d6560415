#include "common/utf.h"

namespace common {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    // On POSIX a path from char8_t keeps the bytes as they are.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
    return path.native();
}

}  // namespace common
