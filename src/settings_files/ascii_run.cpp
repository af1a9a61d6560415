#include "settings_files/ascii_run.h"

#include <cstdint>
#include <cstring>

namespace settings_files {

std::size_t ascii_run_end(std::string_view text, std::size_t from) noexcept {
    std::size_t position = from;
    // Settings texts are mostly ASCII: eight bytes at a time while no byte has its top bit.
    std::uint64_t eight = 0;
    while (text.size() - position >= sizeof eight) {
        std::memcpy(&eight, text.data() + position, sizeof eight);
        if ((eight & 0x8080808080808080ULL) != 0) {
            break;
        }
        position += sizeof eight;
    }
    while (position < text.size() && static_cast<unsigned char>(text[position]) < 0x80) {
        ++position;
    }
    return position;
}

}  // namespace settings_files
