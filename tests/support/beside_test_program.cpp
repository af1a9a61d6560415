/*
 * Replaces the file name at the end of the running program's path, converting from UTF-8 and back
 * on the way.
 */
#include "support/beside_test_program.h"

#include <filesystem>

#include "common/executable_path.h"
#include "common/utf.h"

namespace test_support {

std::string beside_test_program(const std::string& file_name) {
    const std::filesystem::path own = common::path_from_utf8(common::executable_path());
    return common::path_to_utf8(own.parent_path() / common::path_from_utf8(file_name));
}

}  // namespace test_support
