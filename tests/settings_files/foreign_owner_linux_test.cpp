// Owners that a process cannot tell apart by the ids it sees, and links to folders on the settings
// path: inside a user namespace every user the namespace does not map shows as the overflow id, so
// a link planted by any host user looks like the folder owner's or the saver's own; and a link to
// a folder on the path would be followed by the kernel alone, which, with the machine's
// fs.protected_symlinks off, follows another user's.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "common/repr.h"
#include "child_answer_linux.h"
#include "planted_files_linux.h"
#include "saving_stores.h"
#include "settings_files/test_support.h"

namespace settings_files_test {
namespace {

using testing::HasSubstr;

constexpr uid_t victim = 1000;        // the user whose settings are saved
constexpr uid_t another_user = 2000;  // who plants the link
constexpr uid_t mapped_base = 100000;  // a rootless container's ids: 0..65535 inside are these outside

void make_store(const std::string& kind, const std::string& path, uid_t owner, mode_t mode) {
    saving_stores::create_store(kind, path, Map{{Value("token"), Value("the owner's")}});
    ASSERT_EQ(chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class ForeignOwnerTest : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: links are planted as other users and id maps are written by root";
        }
        const std::string probe = in_user_namespace(victim, "0 " + std::to_string(victim) + " 1",
                                                    [] { return std::string("entered"); });
        if (probe != "entered") {
            GTEST_SKIP() << "needs user namespaces: " << probe;
        }
        ASSERT_EQ(chmod(folder_.path().c_str(), 0755), 0);
    }

    const TemporaryFolder folder_;
};

// A rootless container of the victim's (its root is the victim outside) sees the host's sticky
// folder, root's, and another host user's link in it as the overflow id's both: the link is
// neither the victim's nor the folder owner's, and must not be followed, as it is not outside.
TEST_F(ForeignOwnerTest, AnUnmappedUsersLinkInAnUnmappedOwnersStickyFolderIsNotFollowed) {
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string base = folder_.file(kind);
        make_folder(base, 0, 0755);
        const std::string shared = make_folder(base + "/shared", 0, 01777);
        const std::string home = make_folder(base + "/home", victim, 0700);
        const std::string name = saving_stores::file_name(kind);
        const std::string target = home + "/" + name;
        ASSERT_NO_FATAL_FAILURE(make_store(kind, target, victim, 0600));
        const std::string planted = shared + "/" + name;
        ASSERT_NO_FATAL_FAILURE(plant_link(target, planted, another_user));
        const std::string before = state_of(target);

        const std::string load = in_user_namespace(victim, "0 " + std::to_string(victim) + " 1", [&] {
            return failure_summary([&] { saving_stores::read_store(kind, planted); });
        });
        const std::string save = in_user_namespace(victim, "0 " + std::to_string(victim) + " 1", [&] {
            return failure_summary([&] { saving_stores::open_store(kind, planted)("planted", Value("yes")); });
        });
        EXPECT_THAT(load, HasSubstr(link_refusal(planted))) << "load";
        EXPECT_THAT(save, HasSubstr(link_refusal(planted))) << "save";
        EXPECT_EQ(state_of(target), before) << "nothing was written through the link";
    }
}

// The same container running its program as its own "nobody" (65534 inside): every unmapped
// host user's link shows as that user's own.
TEST_F(ForeignOwnerTest, AnUnmappedUsersLinkIsNotTakenForTheOverflowUsersOwn) {
    const uid_t container_nobody = mapped_base + 65534;
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string base = folder_.file(kind);
        make_folder(base, 0, 0755);
        const std::string shared = make_folder(base + "/shared", mapped_base, 01777);
        const std::string home = make_folder(base + "/home", container_nobody, 0700);
        const std::string name = saving_stores::file_name(kind);
        const std::string target = home + "/" + name;
        ASSERT_NO_FATAL_FAILURE(make_store(kind, target, container_nobody, 0600));
        const std::string planted = shared + "/" + name;
        ASSERT_NO_FATAL_FAILURE(plant_link(target, planted, another_user));
        const std::string before = state_of(target);

        const std::string map = "0 " + std::to_string(mapped_base) + " 65536";
        const std::string save = in_user_namespace(container_nobody, map, [&] {
            return failure_summary([&] { saving_stores::open_store(kind, planted)("planted", Value("yes")); });
        });
        EXPECT_THAT(save, HasSubstr(link_refusal(planted)));
        EXPECT_EQ(state_of(target), before) << "nothing was written through the link";
    }
}

// Another user's link to a folder, planted in a sticky folder others may write at a folder name
// on the settings path (or on the path the user's own link leads to): the save must not make the
// settings file in the folder the link leads to. This machine's kernel does not refuse it when
// fs.protected_symlinks is off, so the stores must, as they do for a link at the file's own name.
TEST_F(ForeignOwnerTest, AnotherUsersFolderLinkInAStickyFolderIsNotFollowed) {
    for (const bool through_own_link : {false, true}) {
        for (const std::string& kind : saving_stores::available_kinds()) {
            SCOPED_TRACE(kind + (through_own_link ? ", reached through the user's own link" : ""));
            const std::string base = folder_.file(kind + (through_own_link ? "-chain" : ""));
            make_folder(base, 0, 0755);
            const std::string shared = make_folder(base + "/shared", 0, 01777);
            const std::string guarded = make_folder(base + "/guarded", 0, 0700);
            const std::string planted = shared + "/app";
            ASSERT_NO_FATAL_FAILURE(plant_link(guarded, planted, another_user));
            const std::string name = saving_stores::file_name(kind);
            std::string path = planted + "/" + name;
            if (through_own_link) {
                path = base + "/" + name;
                ASSERT_NO_FATAL_FAILURE(plant_link(planted + "/" + name, path, 0));
            }

            const std::string save =
                failure_summary([&] { saving_stores::create_store(kind, path, Map{{Value("k"), Value("v")}}); });
            EXPECT_THAT(save, HasSubstr(link_refusal(planted)));
            EXPECT_EQ(state_of(guarded + "/" + name), "missing") << "the save made a file in the folder linked to";
        }
    }
}

}  // namespace
}  // namespace settings_files_test
