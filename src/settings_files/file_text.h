#pragma once

#include <string>
#include <string_view>

#include "settings_files/text_codec.h"

namespace settings_files {

// How a settings file holds text: its encoding and the line end that stands for each LF.
struct TextFileFormat {
    const TextCodec* codec;
    std::string_view line_end;
};

// The system's: UTF-8 with LF on Linux; the ANSI code page with CR LF on Windows.
TextFileFormat system_text_format();

// Text built with LF line ends to file bytes: every LF becomes the format's line end, then
// the whole is encoded (common::ValueError when a character cannot be encoded).
std::string encode_file_text(std::string_view text, const TextFileFormat& format);

// File bytes to text with LF line ends: decoded strictly (common::ValueError), then every
// CR LF and every lone CR becomes LF.
std::string decode_file_text(std::string_view bytes, const TextCodec& codec);

}  // namespace settings_files
