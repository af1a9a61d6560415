#include "settings_files/pending_file_linux.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <optional>

#include "common/descriptor_posix.h"
#include "settings_files/file_io_linux.h"
#include "settings_files/pending_calls_linux.h"
#include "settings_files/pending_names.h"
#include "settings_files/platform_files.h"

namespace settings_files {

namespace {

using common::Descriptor;

// Only a regular file or a missing name may be replaced: a FIFO, a device or a socket would
// be swapped for a regular file. A regular file that this user could not open for writing
// stays as it is, with the failure that opening it would give (root may write a read-only
// file, as the system allows it). Answers the file's permission bits, for the file that takes
// its place; nothing for a missing name.
std::optional<mode_t> check_replaceable(const std::string& target, const std::string& shown_path) {
    struct stat status {};
    if (lstat(target.c_str(), &status) != 0) {
        return std::nullopt;  // missing, or unreachable: creating the temporary file reports it
    }
    if (S_ISDIR(status.st_mode)) {
        throw_os_error(EISDIR, shown_path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw_not_regular_file(shown_path);
    }
    const int descriptor = open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) {
        if (errno != ENOENT) {
            throw_os_error(errno, shown_path);
        }
        return std::nullopt;
    }
    close(descriptor);
    return status.st_mode & 07777;
}

// A kill between naming a temporary file and renaming it leaves the file behind; the next
// pending file of the same target removes such leftovers. Only those whose writer is gone:
// no process of its id runs, and nobody holds its lock.
void remove_left_temporaries(const std::string& target) {
    const std::string folder = folder_part(target);
    const std::string name = name_part(target);
    DIR* listing = opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr) {
        return;  // creating the pending file reports why the folder cannot be used
    }
    const int folder_descriptor = dirfd(listing);
    while (const dirent* entry = readdir(listing)) {
        const std::optional<unsigned long> writer = temporary_writer(entry->d_name, name);
        if (!writer || *writer > INT_MAX || static_cast<pid_t>(*writer) == getpid() ||
            kill(static_cast<pid_t>(*writer), 0) == 0 || errno != ESRCH) {
            continue;
        }
        const Descriptor left(
            openat(folder_descriptor, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (left.get() >= 0 && fstat(left.get(), &status) == 0 && S_ISREG(status.st_mode) &&
            flock(left.get(), LOCK_EX | LOCK_NB) == 0) {
            unlinkat(folder_descriptor, entry->d_name, 0);  // best effort: the save goes on
        }
    }
    closedir(listing);
}

}  // namespace

LinuxPendingFile::LinuxPendingFile(const std::string& target) : shown_path_(target), target_(resolved_target(target)) {
    const std::optional<mode_t> old_mode = check_replaceable(target_, shown_path_);
    remove_left_temporaries(target_);
    PendingCalls& calls = pending_calls();
    // A file without a name until commit: a kill while it is written leaves nothing behind.
    const std::string folder = folder_part(target_);
    descriptor_ = calls.open_file(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor_ < 0) {
        // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
        if (errno != EOPNOTSUPP && errno != EISDIR) {
            throw_os_error(errno, shown_path_);
        }
        name_temporary([this, &calls](const std::string& name) {
            descriptor_ = calls.open_file(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            return descriptor_ >= 0;
        });
    }
    // Tells a later pending file that this writer still lives.
    flock(descriptor_, LOCK_EX | LOCK_NB);
    if (old_mode) {
        fchmod(descriptor_, *old_mode);
    }
}

LinuxPendingFile::~LinuxPendingFile() {
    if (!committed_ && !temporary_.empty()) {
        unlink(temporary_.c_str());
    }
    if (descriptor_ >= 0) {
        close(descriptor_);
    }
}

void LinuxPendingFile::write(std::string_view bytes) {
    write_all(descriptor_, bytes, shown_path_);
}

void LinuxPendingFile::copy_metadata(const struct stat& source, const std::string& shown_path) {
    const struct timespec times[2] = {source.st_atim, source.st_mtim};
    if (fchmod(descriptor_, source.st_mode & 07777) != 0 || futimens(descriptor_, times) != 0) {
        throw_os_error(errno, shown_path);
    }
}

void LinuxPendingFile::commit() {
    if (fsync(descriptor_) != 0) {
        throw_os_error(errno, shown_path_);
    }
    if (temporary_.empty()) {
        // The name lives only from here to the rename below.
        name_temporary(
            [this](const std::string& name) { return pending_calls().name_file(descriptor_, name.c_str()) == 0; });
    }
    // Renamed while still open and locked, so no other writer takes it for a leftover.
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        throw_os_error(errno, shown_path_);
    }
    committed_ = true;
    // The bytes reached the disk at the fsync above: closing can lose nothing now.
    close(descriptor_);
    descriptor_ = -1;
    sync_folder(folder_part(target_));
}

// Gives the temporary file the first free name beside the target; `make` answers whether it
// made the file under the name, and leaves errno set when not.
void LinuxPendingFile::name_temporary(const std::function<bool(const std::string&)>& make) {
    for (int attempt = 0;; ++attempt) {
        const std::string name =
            folder_part(target_) + temporary_name(name_part(target_), static_cast<unsigned long>(getpid()), attempt);
        if (make(name)) {
            temporary_ = name;
            return;
        }
        if (errno != EEXIST || attempt == 99) {
            throw_os_error(errno, shown_path_);
        }
    }
}

}  // namespace settings_files
