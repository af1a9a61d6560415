#pragma once

#include <string>
#include <string_view>

namespace settings_files_test {

// Properties every input must keep, shared by the fuzz targets and the seed test. Each
// answers the empty text when the property holds, else what went wrong. A crash, a hang
// or a sanitizer report is a failure too.

// Tagged-form reader: whatever decodes is written again in a form that reads back as the
// same value, both as a tagged form and as an option line.
std::string check_tagged_reader(std::string_view bytes);

// Line reader: the options read from any file are saved and read back unchanged.
std::string check_line_reader(std::string_view bytes);

}  // namespace settings_files_test
