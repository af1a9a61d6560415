/*
 * Reads and writes whole files in binary mode, reporting trouble as a test failure instead of
 * throwing.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/utf.h"

namespace test_support {

std::string read_bytes(const std::string& path) {
    std::ifstream in(common::path_from_utf8(path), std::ios::binary);
    if (!in) {
        // The failure is not fatal: the test goes on with empty text, as if the file were empty.
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(common::path_from_utf8(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

}  // namespace test_support
