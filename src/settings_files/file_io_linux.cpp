#include "settings_files/file_io_linux.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/format.h"
#include "common/repr.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/platform_files.h"
#include "settings_files/user_namespace_linux.h"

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

std::string folder_to_open(const std::string& path) {
    const std::string folder = folder_part(path);
    return folder.empty() ? "." : folder;
}

namespace {

// The kernel's rule for sticky folders that others may write (fs.protected_symlinks), applied
// whatever the machine's setting: anybody may make a link there, so only one of this user's or of
// the folder owner's is followed. Inside a user namespace an owner that shows as the overflow id
// may be anybody outside it, so it is nobody's match.
void check_followable(const std::string& link, const struct stat& link_status) {
    struct stat folder_status {};
    if (stat(folder_to_open(link).c_str(), &folder_status) != 0) {
        throw_os_error(errno, link);
    }
    const mode_t shared_sticky = S_ISVTX | S_IWOTH;
    if ((folder_status.st_mode & shared_sticky) != shared_sticky) {
        return;
    }
    if (!may_be_unmapped_owner(link_status.st_uid) &&
        (link_status.st_uid == geteuid() || link_status.st_uid == folder_status.st_uid)) {
        return;
    }
    throw common::OSError("Not following the link " + common::repr(link) +
                          ": in a sticky folder that others may write, only a link of this user or of the "
                          "folder's owner is followed");
}

// The links of /proc (a process's root, working folder or open files) lead to what the process
// has, whatever their text names: another mount namespace's files, or a file since removed whose
// old name anybody may take. Read as a path, their text would lead elsewhere.
void check_not_process_link(const std::string& link) {
    struct statfs file_system {};
    if (statfs(folder_to_open(link).c_str(), &file_system) == 0 &&
        file_system.f_type == PROC_SUPER_MAGIC) {
        throw common::OSError("Not following the link " + common::repr(link) +
                              ": a link of /proc leads to what a process holds, not to the path its text names");
    }
}

// Puts the names of a path on the stack of names still to walk, its first name on top. Empty
// names (doubled slashes) and "." name nothing, but at the end: there "/" or "/." asks for a
// folder, which a final "." keeps asking.
void push_names(std::vector<std::string>& ahead, const std::string& path) {
    std::vector<std::string> names;
    std::string last;
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        last = path.substr(start, slash - start);
        if (!last.empty() && last != ".") {
            names.push_back(last);
        }
        start = slash + 1;
    }
    if (last.empty() || last == ".") {
        names.emplace_back(".");
    }
    ahead.insert(ahead.end(), names.rbegin(), names.rend());
}

// The walked way one folder up. Every folder on it is a real one, no link, so its parent is the
// way without it, as the kernel would find it: the way stays as short as where it stands.
std::string parent_of(const std::string& walked) {
    if (walked == "/") {
        return walked;
    }
    const std::string folder = walked.empty() || walked.back() != '/' ? walked : walked.substr(0, walked.size() - 1);
    if (folder.empty() || name_part(folder) == "..") {
        return walked + (walked.empty() || walked.back() == '/' ? "" : "/") + "../";
    }
    return folder_part(folder);
}

}  // namespace

// Walks the path a name at a time, as the kernel would, so that every link on it, of a folder as
// of the file, meets the rule above: with fs.protected_symlinks off, the kernel would follow any.
std::string resolved_target(const std::string& target) {
    constexpr int most_links = 40;  // the kernel's own limit before ELOOP
    std::vector<std::string> ahead;
    push_names(ahead, target);
    std::string walked = !target.empty() && target.front() == '/' ? "/" : "";  // holds no link
    int links = 0;
    while (!ahead.empty()) {
        const std::string name = std::move(ahead.back());
        ahead.pop_back();
        if (name == "." || name == "..") {
            // Only a final "." is kept: it asks for a folder where the file is.
            walked = name == ".." ? parent_of(walked) : ahead.empty() ? walked + "." : walked;
            continue;
        }
        const std::string path = walked + name;
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            // Missing or unreachable: the rest is the system's to find, and to report.
            walked = path;
            for (auto rest = ahead.rbegin(); rest != ahead.rend(); ++rest) {
                walked += "/" + *rest;
            }
            break;
        }
        if (!S_ISLNK(status.st_mode)) {
            walked = ahead.empty() ? path : path + "/";
            continue;
        }
        if (++links > most_links) {
            throw_os_error(ELOOP, target);
        }
        check_followable(path, status);
        check_not_process_link(path);
        std::string pointed(PATH_MAX, '\0');
        const ssize_t length = readlink(path.c_str(), pointed.data(), pointed.size());
        if (length < 0) {
            throw_os_error(errno, target);
        }
        pointed.resize(static_cast<std::size_t>(length));
        // A relative link names a path from the link's own folder, which `walked` is.
        if (!pointed.empty() && pointed.front() == '/') {
            walked = "/";
        }
        push_names(ahead, pointed);
    }
    if (links == 0) {
        return target;
    }
    return walked.empty() ? "." : walked;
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
