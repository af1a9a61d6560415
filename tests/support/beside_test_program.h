#pragma once

#include <string>

namespace test_support {

// The path, as UTF-8 text, of the file by this name in the running test program's folder,
// where the build puts the helper programs and libraries a test starts or loads.
std::string beside_test_program(const std::string& file_name);

}  // namespace test_support
