#pragma once

#include <string>
#include <string_view>

namespace settings_files_test {

// YAML reader, for its fuzz target and the seed test: any input either fails with YamlError
// or reads; a mapping it reads is written and read back as the same value. Answers the empty
// text when that holds, else what went wrong.
std::string check_yaml_reader(std::string_view bytes);

}  // namespace settings_files_test
