#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "common/executable_path.h"
#include "common/repr.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/pending_file_linux.h"
#include "settings_files/platform_files.h"

namespace settings_files {

using common::Descriptor;

namespace {

// A regular file opened as a load reads it: while a save that writes the file in place is
// unfinished, the file may hold a part of a document, and the copy of its old content that the
// save keeps beside it (pending_names.h) stands for it.
class SavedContent {
public:
    explicit SavedContent(const std::string& path) : path_(path), file_(open_for_reading(path)) {
        if (file_.get() < 0) {
            failure_ = errno;
            return;
        }
        file_status_ = regular_file_status(file_.get(), path);
        kept_.emplace(open(kept_copy_path(resolved_target(path)).c_str(),
                           O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat kept_status {};
        if (kept_->get() >= 0 && fstat(kept_->get(), &kept_status) == 0 && S_ISREG(kept_status.st_mode)) {
            read_from_ = kept_->get();
            status_ = kept_status;
        } else {
            read_from_ = file_.get();
            status_ = file_status_;
        }
    }

    // The errno of opening the file; 0 when it is open.
    int failure() const { return failure_; }
    // The file's own status, which tells which file it is.
    const struct stat& file_status() const { return file_status_; }
    // The status of what is read: its permission bits, owner and times.
    const struct stat& status() const { return status_; }
    void read(const std::function<void(std::string_view)>& take) const { read_to_end(read_from_, path_, take); }

private:
    std::string path_;
    Descriptor file_;
    std::optional<Descriptor> kept_;
    struct stat file_status_ {};
    struct stat status_ {};
    int read_from_ = -1;
    int failure_ = 0;
};

}  // namespace

std::string read_whole_file(const std::string& path) {
    const SavedContent content(path);
    if (content.failure() != 0) {
        throw_os_error(content.failure(), path);
    }
    std::string bytes;
    content.read([&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::unique_ptr<PendingFile> create_pending_file(const std::string& target) {
    return std::make_unique<LinuxPendingFile>(target);
}

bool copy_file_with_metadata(const std::string& from, const std::string& to) {
    const SavedContent source(from);
    if (source.failure() == ENOENT) {
        return false;
    }
    if (source.failure() != 0) {
        throw_os_error(source.failure(), from);
    }
    // The copy takes the place of what `to` names: were it the file itself, the file would
    // then be deleted as its own backup.
    struct stat target_status {};
    if (stat(to.c_str(), &target_status) == 0 && target_status.st_dev == source.file_status().st_dev &&
        target_status.st_ino == source.file_status().st_ino) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    LinuxPendingFile copy(to, &source.status());
    source.read([&copy](std::string_view piece) { copy.write(piece); });
    copy.keep_times(source.status());
    copy.commit();
    return true;
}

void remove_existing_file(const std::string& path) {
    if (unlink(path.c_str()) != 0) {
        throw_os_error(errno, path);
    }
}

std::string program_folder() {
    const std::string path = common::executable_path();
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace settings_files
