#include "settings_files/file_system.h"

#include <filesystem>
#include <system_error>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "common/utf.h"
#include "settings_files/platform_files.h"

namespace settings_files {

namespace {

class RealFileSystem final : public FileSystem {
public:
    bool is_regular_file(const std::string& path) const override {
        if (path.empty()) {
            return false;
        }
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::status(common::path_from_utf8(path), error);
        // Taken for a missing file, a file the system failed to look at for a moment (an I/O
        // error, a network file system timing out) would be created anew, empty, over its settings.
        if (status.type() == std::filesystem::file_type::none) {
            throw common::OSError(common::format_printf("[Errno %d] %s: %s", error.value(), error.message().c_str(),
                                                        common::repr(path).c_str()));
        }
        return status.type() == std::filesystem::file_type::regular;
    }

    std::string read_bytes(const std::string& path) const override {
        check_not_empty(path);
        return read_whole_file(path);
    }

    std::unique_ptr<PendingFile> create_beside(const std::string& target) override {
        check_not_empty(target);
        return create_pending_file(target);
    }

private:
    // An empty name names no file; the system calls would read it as the current folder.
    static void check_not_empty(const std::string& path) {
        if (path.empty()) {
            throw common::FileNotFoundError("[Errno 2] No such file or directory: ''");
        }
    }
};

}  // namespace

FileSystem& real_file_system() {
    static RealFileSystem files;
    return files;
}

void throw_not_regular_file(const std::string& path) {
    throw common::OSError("Not a regular file: " + common::repr(path));
}

bool FileSystem::copy_with_metadata(const std::string& from, const std::string& to) {
    return copy_file_with_metadata(from, to);
}

void FileSystem::remove_file(const std::string& path) {
    remove_existing_file(path);
}

void replace_file_contents(FileSystem& files, const std::string& path, std::string_view bytes) {
    const std::unique_ptr<PendingFile> pending = files.create_beside(path);
    pending->write(bytes);
    pending->commit();
}

}  // namespace settings_files
