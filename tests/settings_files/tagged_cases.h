#pragma once

#include <map>
#include <string>

#include "settings_files/value.h"

namespace settings_files_test {

// The values of tagged_golden.tsv, by case name.
const std::map<std::string, settings_files::Value>& tagged_golden_values();

struct GoldenRow {
    std::string name;
    bool writer_checked;  // "both": our writer must give these bytes too
    std::string bytes;
};

std::vector<GoldenRow> tagged_golden_rows();

}  // namespace settings_files_test
