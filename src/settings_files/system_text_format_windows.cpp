#include <windows.h>

#include <string>

#include "common/error.h"
#include "common/format.h"
#include "common/utf8_decoder.h"
#include "common/utf_windows.h"
#include "settings_files/file_text.h"

namespace settings_files {

namespace {

// The ANSI code page through the system's own tables, strictly: no best-fit characters,
// no default character, no invalid bytes.
class AnsiCodePageCodec final : public TextCodec {
public:
    explicit AnsiCodePageCodec(UINT code_page) : code_page_(code_page) {}

    std::string name() const override { return common::format_printf("cp%u", code_page_); }

    std::string encode(std::string_view utf8_text) const override {
        std::string bytes;
        std::size_t position = 0;
        std::size_t character_index = 0;
        // One character at a time, so a failure names the character and its place.
        while (position < utf8_text.size()) {
            const common::DecodedCodePoint decoded = common::decode_utf8(utf8_text, position);
            if (!decoded.valid) {
                throw common::ValueError(common::format_printf(
                    "'%s' codec can't encode byte 0x%02x in position %zu: invalid utf-8", name().c_str(),
                    static_cast<unsigned>(static_cast<unsigned char>(utf8_text[position])), position));
            }
            if (decoded.code_point < 0x80) {
                bytes += static_cast<char>(decoded.code_point);
            } else {
                bytes += encode_character(utf8_text.substr(position, decoded.length), decoded.code_point,
                                          character_index);
            }
            position += decoded.length;
            ++character_index;
        }
        return bytes;
    }

    std::string decode(std::string_view bytes) const override {
        if (bytes.empty()) {
            return {};
        }
        const int length = static_cast<int>(bytes.size());
        const int wide_length =
            MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
        if (wide_length == 0) {
            throw common::ValueError(common::format_printf(
                "'%s' codec can't decode the file: it holds bytes without a character in the code page",
                name().c_str()));
        }
        std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
        MultiByteToWideChar(code_page_, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), wide_length);
        return common::from_wide(wide);
    }

private:
    std::string encode_character(std::string_view utf8_character, char32_t code_point,
                                 std::size_t character_index) const {
        const std::wstring wide = common::to_wide(utf8_character);
        BOOL used_default = FALSE;
        char buffer[8];
        const int written = WideCharToMultiByte(code_page_, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                static_cast<int>(wide.size()), buffer, sizeof buffer, nullptr,
                                                &used_default);
        if (written == 0 || used_default) {
            throw common::ValueError(unencodable_character_message(name(), code_point, character_index));
        }
        return std::string(buffer, static_cast<std::size_t>(written));
    }

    UINT code_page_;
};

const TextCodec& ansi_code_page_codec() {
    static const AnsiCodePageCodec codec(GetACP());
    return codec;
}

}  // namespace

TextFileFormat system_text_format() {
    // A system set to use UTF-8 as its ANSI code page takes no best-fit flags.
    const TextCodec& codec = GetACP() == CP_UTF8 ? utf8_codec() : ansi_code_page_codec();
    return TextFileFormat{&codec, "\r\n"};
}

}  // namespace settings_files
