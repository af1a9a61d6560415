#include "settings_files/file_io_linux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/platform_files.h"

namespace settings_files {

void throw_os_error(int error, const std::string& path) {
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

namespace {

// The kernel's rule for sticky folders that others may write (fs.protected_symlinks), applied
// whatever the machine's setting: anybody may make a link there, so only one of this user's or of
// the folder owner's is followed. The kernel never sees the links this code follows itself.
void check_followable(const std::string& link, const struct stat& link_status) {
    const std::string folder = folder_part(link);
    struct stat folder_status {};
    if (stat(folder.empty() ? "." : folder.c_str(), &folder_status) != 0) {
        throw_os_error(errno, link);
    }
    const mode_t shared_sticky = S_ISVTX | S_IWOTH;
    if ((folder_status.st_mode & shared_sticky) != shared_sticky || link_status.st_uid == geteuid() ||
        link_status.st_uid == folder_status.st_uid) {
        return;
    }
    throw common::OSError("Not following the link " + common::repr(link) +
                          ": in a sticky folder that others may write, only a link of this user or of the "
                          "folder's owner is followed");
}

}  // namespace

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
        check_followable(path, status);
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

int open_for_reading(const std::string& path) {
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
}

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

void read_to_end(int descriptor, const std::string& path, const std::function<void(std::string_view)>& take) {
    char buffer[65536];
    for (off_t offset = 0;;) {
        const ssize_t count = file_calls().read_file(descriptor, buffer, sizeof buffer, offset);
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
        offset += count;
    }
}

void write_all(int descriptor, std::string_view bytes, const std::string& path) {
    while (!bytes.empty()) {
        const ssize_t written = file_calls().write_file(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw_os_error(errno, path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void copy_from_start(int from, int to, const std::string& path) {
    read_to_end(from, path, [to, &path](std::string_view piece) { write_all(to, piece, path); });
}

void overwrite_with(int source, int file, const std::string& path) {
    struct stat status {};
    if (fstat(source, &status) != 0 || lseek(file, 0, SEEK_SET) != 0) {
        throw_os_error(errno, path);
    }
    copy_from_start(source, file, path);
    if (ftruncate(file, status.st_size) != 0 || fsync(file) != 0) {
        throw_os_error(errno, path);
    }
}

void sync_folder(const std::string& folder) {
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);  // best effort: what it follows has already succeeded
        close(descriptor);
    }
}

}  // namespace settings_files
