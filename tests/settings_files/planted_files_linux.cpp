#include "planted_files_linux.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "common/repr.h"
#include "settings_files/test_support.h"

namespace settings_files_test {

std::string state_of(const std::string& path) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0) {
        return "missing";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%u:%u %04o ", static_cast<unsigned>(status.st_uid),
                  static_cast<unsigned>(status.st_gid), static_cast<unsigned>(status.st_mode & 07777));
    if (S_ISLNK(status.st_mode)) {
        return text + std::string("link to ") + std::filesystem::read_symlink(path).string();
    }
    return text + read_bytes(path);
}

std::string make_folder(const std::string& path, uid_t owner, mode_t mode) {
    std::filesystem::create_directories(path);
    EXPECT_EQ(chown(path.c_str(), owner, owner), 0) << path << ": " << std::strerror(errno);
    EXPECT_EQ(chmod(path.c_str(), mode), 0) << path << ": " << std::strerror(errno);
    return path;
}

void plant_link(const std::string& points_to, const std::string& path, uid_t owner) {
    ASSERT_EQ(symlink(points_to.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
    ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path << ": " << std::strerror(errno);
}

std::string link_refusal(const std::string& link) {
    return "Not following the link " + common::repr(link) +
           ": in a sticky folder that others may write, only a link of this user or of the folder's owner is "
           "followed";
}

}  // namespace settings_files_test
