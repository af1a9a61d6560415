/*
 * Splits by repeated forward search into views of the caller's text, which must outlive the
 * returned pieces.
 */
#include "hotkeys/split_text.h"

namespace hotkeys {

std::vector<std::string_view> split_text(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        pieces.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // start may equal the text's size here: "a+" yields "a" and "".
    pieces.push_back(text.substr(start));
    return pieces;
}

}  // namespace hotkeys
