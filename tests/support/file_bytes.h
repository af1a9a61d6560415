#pragma once

#include <string>

namespace test_support {

// A whole file's bytes, read and written as they are (no line-end translation). The path is
// UTF-8 text. A file that cannot be read or written fails the running test.
std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& bytes);

}  // namespace test_support
