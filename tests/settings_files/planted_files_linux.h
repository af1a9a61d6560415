#pragma once

#include <sys/types.h>

#include <string>

// What the tests of planted links and foreign owners share: the state of a name, folders and
// links made with an owner, and the failure of a link the stores must not follow.
namespace settings_files_test {

// "owner:group mode " and the bytes of what a path names, links not followed ("link to ..." for
// one); "missing" when nothing is there.
std::string state_of(const std::string& path);

// A folder (and any folders above it that are missing) made with an owner and a mode.
std::string make_folder(const std::string& path, uid_t owner, mode_t mode);

// A link of `owner`'s at `path`, leading to `points_to`; a fatal test failure when it cannot be made.
void plant_link(const std::string& points_to, const std::string& path, uid_t owner);

// The failure of a load or save that reached a link it must not follow.
std::string link_refusal(const std::string& link);

}  // namespace settings_files_test
