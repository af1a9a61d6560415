#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "settings_files/file_system.h"

namespace settings_files {

// What a pending file's target names: the file that an open for writing would reach, links
// followed, which must be a regular file or missing; or the name itself, whatever holds it, which
// the pending file takes, as a save's kept copy takes its own name.
enum class PendingTarget { followed, own_name };

// The pending file on Linux: a file without a name (O_TMPFILE) where the file system makes
// one, else one named beside the target (pending_names.h), renamed over the target at commit.
// Before its first byte it takes the owner, the group and the permission bits of the file it
// replaces; until then it is private to the saver. A target that no rename can replace, a
// mount point of its own, is written in place behind a kept copy of its old content.
class LinuxPendingFile final : public PendingFile {
public:
    // `model`: the status whose owner, group and permission bits the new file takes, as a
    // copy takes its source's; by default the target's own, and for a missing target those of
    // any new file of the saver's.
    explicit LinuxPendingFile(const std::string& target, const struct stat* model = nullptr,
                              PendingTarget kind = PendingTarget::followed);
    ~LinuxPendingFile() override;
    LinuxPendingFile(const LinuxPendingFile&) = delete;
    LinuxPendingFile& operator=(const LinuxPendingFile&) = delete;

    void write(std::string_view bytes) override;
    void commit() override;

    // Gives the new file the access and modification times of a source at commit.
    void keep_times(const struct stat& source);
    // A second descriptor of what has been written so far, for the caller to close.
    int duplicate_descriptor() const;

private:
    mode_t creation_mode() const;
    void make_named();
    void take_model();
    mode_t kept_mode(mode_t mode) const;
    void settle_metadata();
    bool name_temporary(const std::function<bool(const std::string&)>& make);
    void move_to_named_file();
    void apply_times();
    void write_in_place();

    std::string shown_path_;
    std::string target_;
    std::optional<struct stat> model_;
    std::optional<struct stat> times_;
    std::optional<mode_t> mode_;  // the permission bits given, to give again at commit
    PendingTarget kind_;
    std::string temporary_;  // empty while the file has no name
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace settings_files
