/*
 * Passes texts through unchanged in both directions once they are known to be valid UTF-8.
 * Encoding and decoding share one check, which differs only in the verb of its message.
 */
#include <cstdint>

#include "common/error.h"
#include "common/format.h"
#include "common/utf8_decoder.h"
#include "settings_files/ascii_run.h"
#include "settings_files/text_codec.h"

namespace settings_files {

namespace {

// The first byte that is not part of valid UTF-8, or npos.
std::size_t first_malformed_byte(std::string_view text) {
    std::size_t position = 0;
    while (position < text.size()) {
        // ASCII runs are skipped without decoding. A run may reach the end, where no byte is left
        // to decode.
        position = ascii_run_end(text, position);
        if (position == text.size()) {
            break;
        }
        const common::DecodedCodePoint decoded = common::decode_utf8(text, position);
        if (!decoded.valid) {
            return position;
        }
        position += decoded.length;
    }
    return std::string_view::npos;
}

class Utf8Codec final : public TextCodec {
public:
    std::string name() const override { return "utf-8"; }

    std::string encode(std::string_view utf8_text) const override {
        check(utf8_text, "encode");
        return std::string(utf8_text);
    }

    std::string decode(std::string_view bytes) const override {
        check(bytes, "decode");
        return std::string(bytes);
    }

private:
    static void check(std::string_view text, const char* direction) {
        const std::size_t malformed = first_malformed_byte(text);
        if (malformed != std::string_view::npos) {
            // The byte goes through uint8_t first: where char is signed, 0xff would otherwise
            // print as 0xffffffff.
            throw common::ValueError(common::format_printf(
                "'utf-8' codec can't %s byte 0x%02x in position %zu: invalid utf-8", direction,
                static_cast<unsigned>(static_cast<std::uint8_t>(text[malformed])), malformed));
        }
    }
};

}  // namespace

const TextCodec& utf8_codec() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const Utf8Codec codec;
    return codec;
}

}  // namespace settings_files
