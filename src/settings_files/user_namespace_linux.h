#pragma once

#include <sys/types.h>

// Inside a user namespace other than the first (a rootless container), a file whose owner or
// group is not mapped into it shows as the kernel's overflow id, and so does every file of the
// namespace's own user of that id. Such an owner may be somebody outside, and a file of it is
// neither trusted for its owner nor given that owner. Outside user namespaces, and where /proc
// cannot tell, the overflow id is an ordinary user.
namespace settings_files {

bool may_be_unmapped_owner(uid_t owner);
bool may_be_unmapped_group(gid_t group);

}  // namespace settings_files
