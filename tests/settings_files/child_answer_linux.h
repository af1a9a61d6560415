#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

// Actions run in a forked child, which may change what the test process must not (its user, its
// user namespace, its system-call filter), and answer a text. A forked child of the test program
// is single-threaded, as unshare(CLONE_NEWUSER) needs.
namespace settings_files_test {

// Runs `in_child` in a child and answers the text it returned.
std::string answer_of_child(const std::function<std::string()>& in_child);

// Runs the action in a child that becomes host user `outer`, user and group, without
// supplementary groups, and enters a new user namespace whose uid and gid maps are `map`, written
// by this process as a container's runtime writes them. Answers what the action returned, or
// "cannot enter: ..." when the namespace cannot be made.
std::string in_user_namespace(uid_t outer, const std::string& map, const std::function<std::string()>& action);

}  // namespace settings_files_test
