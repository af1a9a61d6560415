#include <fcntl.h>
#include <sys/file.h>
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
#include "settings_files/file_lock_linux.h"
#include "settings_files/kept_copy_linux.h"
#include "settings_files/pending_file_linux.h"
#include "settings_files/platform_files.h"

namespace settings_files {

using common::Descriptor;

namespace {

// A regular file opened as a load reads it. A file that a save may write in place, a mount point
// of its own, is read under its lock, so never in the middle of such a save; a copy that a save
// which died left beside it is put back into the file first, or read in its place by a loader
// that may not write the file or may not remove the copy.
class SavedContent {
public:
    // Links are followed only where that is safe (resolved_target), and the file opened is the
    // one they led to: a link put in its place meanwhile fails the load.
    explicit SavedContent(const std::string& path)
        : path_(path), target_(resolved_target(path)), file_(open_for_reading(target_)) {
        if (file_.get() < 0) {
            failure_ = errno;
            return;
        }
        file_status_ = regular_file_status(file_.get(), path);
        status_ = file_status_;
        read_from_ = file_.get();
        if (is_own_mount_point(file_.get(), target_)) {
            read_past_unfinished_save();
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
    void read_past_unfinished_save() {
        // Without locks on this file system no save writes the file in place: it cannot lock.
        lock_file(file_.get(), FileLock::shared, path_);
        kept_.emplace(open_kept_copy(target_, file_status_));
        if (kept_->get() < 0) {
            return;
        }
        writer_.emplace(open(target_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW));
        struct stat writer_status {};
        if (writer_->get() >= 0 && fstat(writer_->get(), &writer_status) == 0 &&
            writer_status.st_dev == file_status_.st_dev && writer_status.st_ino == file_status_.st_ino) {
            // One loader or save at a time puts the copy back: the lock is taken anew, exclusive.
            flock(file_.get(), LOCK_UN);
            lock_file(writer_->get(), FileLock::exclusive, path_);
            kept_.emplace(resolve_left_copy(writer_->get(), file_status_, target_, path_));
            if (kept_->get() < 0) {
                if (fstat(file_.get(), &status_) != 0) {
                    throw_os_error(errno, path_);
                }
                return;
            }
        }
        if (fstat(kept_->get(), &status_) != 0) {
            throw_os_error(errno, path_);
        }
        read_from_ = kept_->get();
    }

    std::string path_;
    std::string target_;
    Descriptor file_;
    std::optional<Descriptor> kept_;
    std::optional<Descriptor> writer_;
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
    // The copy takes the place of whatever stands at `to`, a link too, and is never written
    // through it: anybody who may write the folder can put a link at the backup's name. Were `to`
    // the file itself, the file would then be deleted as its own backup.
    struct stat target_status {};
    if (lstat(to.c_str(), &target_status) == 0 && target_status.st_dev == source.file_status().st_dev &&
        target_status.st_ino == source.file_status().st_ino) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    LinuxPendingFile copy(to, &source.status(), PendingTarget::own_name);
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
