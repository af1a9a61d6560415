#pragma once

#include <string>
#include <string_view>

namespace play_sound {

// The playbin uri for a sound: an "http://" or "https://" text unchanged; otherwise "file://"
// and the absolute, normalised path (relative names resolved against the working folder) with
// every byte but letters, digits, "_.-~" and "/" percent-encoded.
std::string playbin_uri(const std::string& sound);

std::string percent_encode_path(std::string_view path);

}  // namespace play_sound
