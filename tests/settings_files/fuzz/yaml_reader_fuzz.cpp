// libFuzzer target: the YAML reader on arbitrary bytes, and the writer on what it reads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "settings_files/fuzz/yaml_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string problem =
        settings_files_test::check_yaml_reader(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
