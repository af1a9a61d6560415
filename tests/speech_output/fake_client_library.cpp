// A stand-in for a screen reader's client library, built by the tests under the file names the
// back ends ask for. Every export appends one line about what it received to the file named by
// fake_log_to. FAKE_EXPORT, FAKE_STDCALL, FAKE_CDECL and FAKE_BITS come from the build.
#include <cstdint>
#include <cstdio>
#include <string>

#include "fake_client_text.h"

namespace {

std::string& log_path() {
    static std::string path;
    return path;
}

void record(const std::string& line) {
    if (std::FILE* file = std::fopen(log_path().c_str(), "ab")) {
        std::fputs((line + "\n").c_str(), file);
        std::fclose(file);
    }
}

}  // namespace

extern "C" {

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_log_to(const char* path) {
    log_path() = path;
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_identity() {
    return FAKE_BITS;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_subtract(std::int32_t left, std::int32_t right) {
    return left - right;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_speak_text(const char16_t* text) {
    record("fake_speak_text " + speech_output_test::fake_client_text::utf8_from(text));
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_command(const char16_t* text, std::int32_t length, std::int32_t flag) {
    record("fake_command " + speech_output_test::fake_client_text::utf8_from(text) + " " + std::to_string(length) + " " + std::to_string(flag));
    return length;
}

FAKE_EXPORT std::int32_t FAKE_CDECL fake_read_bytes(const char* bytes, std::int32_t first, std::int32_t second) {
    record("fake_read_bytes " + std::string(bytes) + " " + std::to_string(first) + " " + std::to_string(second));
    return first + second;
}

}  // extern "C"
