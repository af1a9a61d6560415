// libFuzzer target: the tagged-form reader on arbitrary bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "settings_files/fuzz/fuzz_properties.h"

// Runs the round-trip check on one input; a broken property is printed and turned into an abort,
// which libFuzzer records as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        settings_files_test::check_tagged_reader(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
