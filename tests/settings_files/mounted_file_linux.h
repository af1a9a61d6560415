#pragma once

#include <optional>
#include <string>

#include "settings_files/test_support.h"

// A settings file that is a mount point of its own, as a container is handed its settings from
// its host. Mounting needs root, in a mount namespace of the test's own (mount_namespace_linux.h).
namespace settings_files_test {

// One file mounted over another while alive.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& target);
    ~BindMount();
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;

    const std::string& failure() const { return failure_; }

private:
    std::string target_;
    std::string failure_;
};

// A settings file in a container's folder that is the mount of a file in the host's folder, as
// a container is handed its settings; both start empty, and the file under the mount is root's.
class MountedFile {
public:
    explicit MountedFile(const std::string& name);

    const std::string& failure() const { return bind_->failure(); }

    const TemporaryFolder host;
    const TemporaryFolder container;
    const std::string name;
    const std::string path;
    const std::string kept_copy;

private:
    std::optional<BindMount> bind_;
};

}  // namespace settings_files_test
