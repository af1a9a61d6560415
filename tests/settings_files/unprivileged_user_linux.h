#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace settings_files_test {

constexpr uid_t unprivileged_id = 65534;  // "nobody" and "nogroup" on Debian

// Runs the action as an unprivileged user and answers what it returned. Root runs it in a
// child that gives up root for good, becoming user and group 65534, with `extra_group` as its
// one supplementary group when given; anyone else is unprivileged already and runs it as they
// are.
std::string as_unprivileged_user(const std::function<std::string()>& action,
                                 std::optional<gid_t> extra_group = std::nullopt);

}  // namespace settings_files_test
