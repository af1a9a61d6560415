// A native library the loader tests build under the platform's naming rules, once per bitness
// folder. FAKE_EXPORT, FAKE_STDCALL and FAKE_BITS come from the build.
#include <cstdint>
#include <cstring>

extern "C" {

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_identity() {
    return FAKE_BITS;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_subtract(std::int32_t left, std::int32_t right) {
    return left - right;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL fake_length(const char* text) {
    return static_cast<std::int32_t>(std::strlen(text));
}

}  // extern "C"
