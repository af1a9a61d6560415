/*
 * Tells whether the owner or group id of a file may stand for somebody not mapped into the
 * process's user namespace. The id must equal the kernel's overflow id, and only then are the id
 * maps looked at; /proc is read anew on every call.
 */
#include "settings_files/user_namespace_linux.h"

#include <fstream>
#include <sstream>
#include <string>

namespace settings_files {

namespace {

// The first user namespace maps every id to itself, in one line: "0 0 4294967295". An id map
// that cannot be read tells nothing.
bool maps_other_ids(const char* map_file) {
    std::ifstream map(map_file);
    if (!map) {
        return false;
    }
    std::ostringstream text;
    text << map.rdbuf();
    std::istringstream lines(text.str());
    unsigned long long inside = 0;
    unsigned long long outside = 0;
    unsigned long long count = 0;
    if (!(lines >> inside >> outside >> count)) {
        return false;
    }
    std::string rest;
    // A container's "0 100000 65536" differs in its outside id; text after the first range means a
    // further range.
    return inside != 0 || outside != 0 || count != 4294967295ULL || (lines >> rest);
}

bool in_user_namespace() {
    return maps_other_ids("/proc/self/uid_map") || maps_other_ids("/proc/self/gid_map");
}

unsigned long overflow_id(const char* setting) {
    std::ifstream file(setting);
    unsigned long id = 0;
    // 65534 is the kernel's default, used when the setting cannot be read.
    return file >> id ? id : 65534;
}

}  // namespace

bool may_be_unmapped_owner(uid_t owner) {
    return owner == overflow_id("/proc/sys/kernel/overflowuid") && in_user_namespace();
}

bool may_be_unmapped_group(gid_t group) {
    return group == overflow_id("/proc/sys/kernel/overflowgid") && in_user_namespace();
}

}  // namespace settings_files
