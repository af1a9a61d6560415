#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "settings_files/file_system.h"

namespace settings_files {

// The pending file on Linux: a file without a name (O_TMPFILE) where the file system makes
// one, else one named beside the target (pending_names.h), renamed over the target at commit.
class LinuxPendingFile final : public PendingFile {
public:
    explicit LinuxPendingFile(const std::string& target);
    ~LinuxPendingFile() override;
    LinuxPendingFile(const LinuxPendingFile&) = delete;
    LinuxPendingFile& operator=(const LinuxPendingFile&) = delete;

    void write(std::string_view bytes) override;
    void commit() override;

    // Gives the new file the permission bits and the access and modification times of a
    // source, in place of the target's own bits.
    void copy_metadata(const struct stat& source, const std::string& shown_path);

private:
    void name_temporary(const std::function<bool(const std::string&)>& make);

    std::string shown_path_;
    std::string target_;
    std::string temporary_;  // empty while the file has no name
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace settings_files
