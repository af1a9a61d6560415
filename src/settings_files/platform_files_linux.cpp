#include <fcntl.h>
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
#include "settings_files/platform_files.h"

namespace settings_files {

namespace {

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

class LinuxPendingFile final : public PendingFile {
public:
    explicit LinuxPendingFile(const std::string& target)
        : shown_path_(target), target_(resolved_target(target)) {
        const std::optional<mode_t> old_mode = check_replaceable(target_, shown_path_);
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
        if (old_mode) {
            fchmod(descriptor_, *old_mode);
        }
    }

    ~LinuxPendingFile() override {
        if (descriptor_ >= 0) {
            close(descriptor_);
        }
        if (!committed_ && !temporary_.empty()) {
            unlink(temporary_.c_str());
        }
    }

    LinuxPendingFile(const LinuxPendingFile&) = delete;
    LinuxPendingFile& operator=(const LinuxPendingFile&) = delete;

    void write(std::string_view bytes) override { write_all(descriptor_, bytes, shown_path_); }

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
        const int descriptor = descriptor_;
        descriptor_ = -1;
        if (close(descriptor) != 0) {
            throw_os_error(errno, shown_path_);
        }
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            throw_os_error(errno, shown_path_);
        }
        committed_ = true;
        sync_folder(folder_part(target_));
    }

private:
    // Gives the temporary file the first free name beside the target; `make` answers whether
    // it made the file under the name, and leaves errno set when not.
    void name_temporary(const std::function<bool(const std::string&)>& make) {
        const std::string stem =
            folder_part(target_) + "." + name_part(target_) + ".tmp" + std::to_string(getpid()) + "-";
        for (int attempt = 0;; ++attempt) {
            const std::string name = stem + std::to_string(attempt);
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

std::string read_whole_file(const std::string& path) {
    const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw_os_error(errno, path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(descriptor, buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            close(descriptor);
            throw_os_error(error, path);
        }
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    close(descriptor);
    return bytes;
}

std::unique_ptr<PendingFile> create_pending_file(const std::string& target) {
    return std::make_unique<LinuxPendingFile>(target);
}

namespace {

using common::Descriptor;

class LinuxOutputFile final : public OutputFile {
public:
    LinuxOutputFile(int descriptor, std::string path) : descriptor_(descriptor), path_(std::move(path)) {}

    void write(std::string_view bytes) override { write_all(descriptor_.get(), bytes, path_); }

    void close() override {
        if (fsync(descriptor_.get()) != 0) {
            const int error = errno;
            descriptor_.close();
            throw_os_error(error, path_);
        }
        if (const int error = descriptor_.close(); error != 0) {
            throw_os_error(error, path_);
        }
    }

private:
    Descriptor descriptor_;
    std::string path_;
};

}  // namespace

void copy_file_with_metadata(const std::string& from, const std::string& to) {
    Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (source.get() < 0) {
        throw_os_error(errno, from);
    }
    struct stat source_status {};
    if (fstat(source.get(), &source_status) != 0) {
        throw_os_error(errno, from);
    }
    if (S_ISDIR(source_status.st_mode)) {
        throw_os_error(EISDIR, from);
    }
    // Opening the copy truncates it: were it the file itself, the file would be lost.
    struct stat target_status {};
    if (stat(to.c_str(), &target_status) == 0 && target_status.st_dev == source_status.st_dev &&
        target_status.st_ino == source_status.st_ino) {
        throw common::OSError(common::repr(from) + " and " + common::repr(to) + " are the same file");
    }
    Descriptor target(open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (target.get() < 0) {
        throw_os_error(errno, to);
    }
    char buffer[65536];
    for (;;) {
        const ssize_t count = read(source.get(), buffer, sizeof buffer);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_os_error(errno, from);
        }
        write_all(target.get(), std::string_view(buffer, static_cast<std::size_t>(count)), to);
    }
    const struct timespec times[2] = {source_status.st_atim, source_status.st_mtim};
    if (fchmod(target.get(), source_status.st_mode & 07777) != 0 || futimens(target.get(), times) != 0) {
        throw_os_error(errno, to);
    }
    if (const int error = target.close(); error != 0) {
        throw_os_error(error, to);
    }
}

std::unique_ptr<OutputFile> open_output_file(const std::string& path) {
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        throw_os_error(errno, path);
    }
    return std::make_unique<LinuxOutputFile>(descriptor, path);
}

void remove_existing_file(const std::string& path) {
    if (unlink(path.c_str()) != 0) {
        throw_os_error(errno, path);
    }
}

void rename_file_over(const std::string& from, const std::string& to) {
    if (rename(from.c_str(), to.c_str()) != 0) {
        throw_os_error(errno, from);
    }
}

std::string program_folder() {
    const std::string path = common::executable_path();
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace settings_files
