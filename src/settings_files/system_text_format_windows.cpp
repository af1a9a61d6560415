/*
 * Picks the codec for system text files from the ANSI code page and pairs it with CRLF line ends.
 * When that page is UTF-8 the shared UTF-8 codec serves; otherwise a codec built on the Windows
 * conversion calls does. That codec encodes character by character, returning false to
 * encode_by_character for one the page lacks, but decodes the whole input at once and throws on
 * invalid bytes.
 */
#include <windows.h>

#include <string>

#include "common/error.h"
#include "common/format.h"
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
        return encode_by_character(name(), utf8_text,
                                   [this](std::string_view utf8_character, char32_t code_point, std::string& bytes) {
                                       if (code_point < 0x80) {
                                           bytes += static_cast<char>(code_point);
                                           return true;
                                       }
                                       return append_character(utf8_character, bytes);
                                   });
    }

    std::string decode(std::string_view bytes) const override {
        // Windows refuses a zero length and returns 0, which would be reported below as
        // undecodable bytes.
        if (bytes.empty()) {
            return {};
        }
        const int length = static_cast<int>(bytes.size());
        // This first call only measures, in UTF-16 units; the second fills a buffer of exactly
        // that size.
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
    // False when the code page has no byte for the character (best fit and the default
    // character are refused).
    bool append_character(std::string_view utf8_character, std::string& bytes) const {
        // A character above U+FFFF becomes two UTF-16 units, so the length passed on is
        // wide.size(), not 1.
        const std::wstring wide = common::to_wide(utf8_character);
        BOOL used_default = FALSE;
        char buffer[8];
        const int written = WideCharToMultiByte(code_page_, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                static_cast<int>(wide.size()), buffer, sizeof buffer, nullptr,
                                                &used_default);
        // The call can succeed and still have put in the default character, so the flag is tested
        // as well as the count.
        if (written == 0 || used_default) {
            return false;
        }
        bytes.append(buffer, static_cast<std::size_t>(written));
        return true;
    }

    UINT code_page_;
};

const TextCodec& ansi_code_page_codec() {
    // Built on first use and kept until the program ends, so the pointer in the returned
    // TextFileFormat stays valid.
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
