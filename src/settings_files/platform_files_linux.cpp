#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "common/descriptor_posix.h"
#include "common/error.h"
#include "common/executable_path.h"
#include "common/format.h"
#include "common/repr.h"
#include "settings_files/pending_names.h"
#include "settings_files/platform_files.h"

namespace settings_files {

namespace {

using common::Descriptor;

[[noreturn]] void throw_os_error(int error, const std::string& path) {
    const std::string message =
        common::format_printf("[Errno %d] %s: %s", error, std::strerror(error), common::repr(path).c_str());
    if (error == ENOENT) {
        throw common::FileNotFoundError(message);
    }
    throw common::OSError(message);
}

std::string folder_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string name_part(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Links are followed as an open for writing would follow them, to a target that may not
// exist yet, so a save through a link writes the file it points to and keeps the link.
std::string resolved_target(const std::string& target) {
    constexpr int most_links = 40;  // the kernel's own limit before ELOOP
    std::string path = target;
    for (int links = 0;; ++links) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        if (links == most_links) {
            throw_os_error(ELOOP, target);
        }
        std::string pointed(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), pointed.data(), pointed.size());
        if (length < 0) {
            throw_os_error(errno, target);
        }
        pointed.resize(static_cast<std::size_t>(length));
        // A relative link names a path from the link's own folder.
        path = !pointed.empty() && pointed.front() == '/' ? pointed : folder_part(path) + pointed;
    }
}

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

void sync_folder(const std::string& folder) {
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);  // best effort: the rename itself has already succeeded
        close(descriptor);
    }
}

// Writes every byte, going on after a write that an interrupt cut short.
void write_all(int descriptor, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_os_error(errno, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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

class LinuxPendingFile final : public PendingFile {
public:
    explicit LinuxPendingFile(const std::string& target) : shown_path_(target), target_(resolved_target(target)) {
        const std::optional<mode_t> old_mode = check_replaceable(target_, shown_path_);
        remove_left_temporaries(target_);
        // A file without a name until commit: a kill while it is written leaves nothing behind.
        const std::string folder = folder_part(target_);
        descriptor_ = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor_ < 0) {
            // EOPNOTSUPP: a file system without unnamed files; EISDIR: a kernel without them.
            if (errno != EOPNOTSUPP && errno != EISDIR) {
                throw_os_error(errno, shown_path_);
            }
            name_temporary([this](const std::string& name) {
                descriptor_ = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                return descriptor_ >= 0;
            });
        }
        // Tells a later pending file that this writer still lives.
        flock(descriptor_, LOCK_EX | LOCK_NB);
        if (old_mode) {
            fchmod(descriptor_, *old_mode);
        }
    }

    ~LinuxPendingFile() override {
        if (!committed_ && !temporary_.empty()) {
            unlink(temporary_.c_str());
        }
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
    }

    LinuxPendingFile(const LinuxPendingFile&) = delete;
    LinuxPendingFile& operator=(const LinuxPendingFile&) = delete;

    void write(std::string_view bytes) override { write_all(descriptor_, bytes, shown_path_); }

    // Gives the new file the permission bits and the access and modification times of a
    // source, in place of the target's own bits.
    void copy_metadata(const struct stat& source, const std::string& shown_path) {
        const struct timespec times[2] = {source.st_atim, source.st_mtim};
        if (fchmod(descriptor_, source.st_mode & 07777) != 0 || futimens(descriptor_, times) != 0) {
            throw_os_error(errno, shown_path);
        }
    }

    void commit() override {
        if (fsync(descriptor_) != 0) {
            throw_os_error(errno, shown_path_);
        }
        if (temporary_.empty()) {
            // The name lives only from here to the rename below.
            const std::string open_file = "/proc/self/fd/" + std::to_string(descriptor_);
            name_temporary([&open_file](const std::string& name) {
                return linkat(AT_FDCWD, open_file.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
            });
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

private:
    // Gives the temporary file the first free name beside the target; `make` answers whether
    // it made the file under the name, and leaves errno set when not.
    void name_temporary(const std::function<bool(const std::string&)>& make) {
        for (int attempt = 0;; ++attempt) {
            const std::string name = folder_part(target_) +
                                     temporary_name(name_part(target_), static_cast<unsigned long>(getpid()), attempt);
            if (make(name)) {
                temporary_ = name;
                return;
            }
            if (errno != EEXIST || attempt == 99) {
                throw_os_error(errno, shown_path_);
            }
        }
    }

    std::string shown_path_;
    std::string target_;
    std::string temporary_;  // empty while the file has no name
    int descriptor_ = -1;
    bool committed_ = false;
};

}  // namespace

namespace {

// The status of an open file that must be a regular one: a folder fails as reading it would,
// anything else as no regular file (a FIFO, or a device such as /dev/zero, read without end).
struct stat regular_file_status(int descriptor, const std::string& path) {
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        throw_os_error(errno, path);
    }
    if (S_ISDIR(status.st_mode)) {
        throw_os_error(EISDIR, path);
    }
    if (!S_ISREG(status.st_mode)) {
        throw_not_regular_file(path);
    }
    return status;
}

// Reads to the end, handing each piece to `take`.
void read_to_end(int descriptor, const std::string& path, const std::function<void(std::string_view)>& take) {
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count == 0) {
            return;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_os_error(errno, path);
        }
        take(std::string_view(buffer, static_cast<std::size_t>(count)));
    }
}

// Opens a file for reading without waiting: opening a FIFO would wait for a writer.
int open_for_reading(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

}  // namespace

std::string read_whole_file(const std::string& path) {
    const Descriptor file(open_for_reading(path));
    if (file.get() < 0) {
        throw_os_error(errno, path);
    }
    regular_file_status(file.get(), path);
    std::string bytes;
    read_to_end(file.get(), path, [&bytes](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

std::unique_ptr<PendingFile> create_pending_file(const std::string& target) {
    return std::make_unique<LinuxPendingFile>(target);
}

bool copy_file_with_metadata(const std::string& from, const std::string& to) {
    const Descriptor source(open_for_reading(from));
    if (source.get() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw_os_error(errno, from);
    }
    const struct stat source_status = regular_file_status(source.get(), from);
    // The copy takes the place of what `to` names: were it the file itself, the file would
    // then be deleted as its own backup.
    struct stat target_status {};
    if (stat(to.c_str(), &target_status) == 0 && target_status.st_dev == source_status.st_dev &&
        target_status.st_ino == source_status.st_ino) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    LinuxPendingFile copy(to);
    read_to_end(source.get(), from, [&copy](std::string_view piece) { copy.write(piece); });
    copy.copy_metadata(source_status, to);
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
