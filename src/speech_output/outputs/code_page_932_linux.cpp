#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "common/error.h"
#include "common/utf8_decoder.h"
#include "speech_output/outputs/code_page_932.h"

namespace speech_output::outputs {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {
        if (handle_ == reinterpret_cast<iconv_t>(-1)) {
            throw common::OSError(std::string("No conversion from ") + from + " to " + to + ": " +
                                  std::strerror(errno));
        }
    }
    ~Iconv() { iconv_close(handle_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // The whole of `input` converted, or nothing when any of it has no code or the converter
    // counted a substitution.
    std::optional<std::string> convert(std::string input) {
        char output[16];
        char* in = input.data();
        std::size_t in_left = input.size();
        char* out = output;
        std::size_t out_left = sizeof output;
        const std::size_t irreversible = iconv(handle_, &in, &in_left, &out, &out_left);
        if (irreversible != 0 || in_left != 0) {
            return std::nullopt;
        }
        return std::string(output, static_cast<std::size_t>(out - output));
    }

private:
    iconv_t handle_;
};

}  // namespace

std::optional<std::string> exact_code_page_932(char16_t character) {
    if (character >= 0xD800 && character <= 0xDFFF) {
        return std::nullopt;  // half a pair stands for no character
    }
    std::string utf8;
    common::append_utf8(utf8, character);
    const std::optional<std::string> code = Iconv("CP932", "UTF-8").convert(utf8);
    // glibc maps some characters one way only (¥ U+00A5 to the backslash's byte 0x5C, the
    // overline U+203E to the tilde's 0x7E): such a code reads back as another character.
    if (!code || Iconv("UTF-8", "CP932").convert(*code) != utf8) {
        return std::nullopt;
    }
    return code;
}

}  // namespace speech_output::outputs
