#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

#include "settings_files/file_system.h"

namespace settings_files {

// The pending file on Windows: a file named beside the target (pending_names.h), opened for
// this writer alone, that takes the target's place at commit. A target that is a link is
// followed to the file it leads to, which is replaced; the link stays.
class WindowsPendingFile final : public PendingFile {
public:
    explicit WindowsPendingFile(const std::string& target);
    ~WindowsPendingFile() override;
    WindowsPendingFile(const WindowsPendingFile&) = delete;
    WindowsPendingFile& operator=(const WindowsPendingFile&) = delete;

    void write(std::string_view bytes) override;
    void commit() override;

    // Gives the new file the attributes (hidden, system, archive, not indexed) of a source,
    // in place of the target's own.
    void keep_attributes(DWORD attributes);
    // Gives the new file the access and modification times of a source.
    void copy_times(const FILETIME& accessed, const FILETIME& modified);

private:
    void replace_target();

    std::string shown_path_;
    std::string target_;
    std::wstring temporary_;
    std::optional<DWORD> attributes_;  // the target's, or a copy's source's; nothing for a new file
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    bool committed_ = false;
};

}  // namespace settings_files
