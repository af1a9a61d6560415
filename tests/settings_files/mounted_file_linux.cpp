/*
 * Mounts one file over another for the tests; a failed mount is kept as text for the caller to
 * check, not thrown.
 */
#include "mounted_file_linux.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include "settings_files/pending_names.h"

namespace settings_files_test {

BindMount::BindMount(const std::string& source, const std::string& target) : target_(target) {
    if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        failure_ = std::strerror(errno);
    }
}

BindMount::~BindMount() {
    if (failure_.empty()) {
        // Detaching works even while the file is still open somewhere.
        umount2(target_.c_str(), MNT_DETACH);
    }
}

MountedFile::MountedFile(const std::string& name)
    : name(name), path(container.file(name)), kept_copy(container.file(settings_files::kept_copy_name(name))) {
    // A bind mount needs both files to exist beforehand.
    write_bytes(host.file(name), "");
    write_bytes(path, "");
    bind_.emplace(host.file(name), path);
}

}  // namespace settings_files_test
