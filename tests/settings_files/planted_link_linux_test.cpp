// What another user can plant beside a settings file on Linux, in a folder where everyone may
// make files (as /tmp): a link at a name a save makes for itself, a link at the file's own name,
// or files at the names of its temporary files. None of them makes a save write, create, chmod or
// chown a file it was not asked to, nor makes every save fail. And a save by a member of the
// file's group keeps its set-group-ID bit.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/repr.h"
#include "planted_files_linux.h"
#include "saving_stores.h"
#include "settings_files/file_calls_linux.h"
#include "settings_files/line_settings.h"
#include "settings_files/test_support.h"
#include "unprivileged_user_linux.h"

namespace settings_files_test {
namespace {

using settings_files::FileCalls;
using settings_files::ScopedFileCalls;
using testing::HasSubstr;

constexpr uid_t another_user = 12345;  // a user of nobody's groups, with no name

// The names a folder holds, sorted.
Names entries_of(const std::string& folder) {
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The owner and group of what a path names, "owner:group".
std::string owners_of(const std::string& path) {
    const std::string state = state_of(path);
    return state.substr(0, state.find(' '));
}

// The value of a key in what a store of the kind reads from the file; null when it is missing.
Value saved_value(const std::string& kind, const std::string& path, const std::string& key) {
    const Map read = saving_stores::read_store(kind, path);
    const Value* value = read.find(Value(key));
    return value != nullptr ? *value : Value();
}

std::vector<std::string> mapping_kinds() {
    std::vector<std::string> kinds = saving_stores::available_kinds();
    std::erase(kinds, "line");
    return kinds;
}

Map changed() {
    return Map{{Value("changed"), Value("yes")}};
}

// Runs an action as root or as the unprivileged user.
std::string as_user(uid_t user, const std::function<std::string()>& action) {
    return user == 0 ? action() : as_unprivileged_user(action);
}

class PlantedLinkTest : public testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: the links are planted as another user";
        }
    }
};

// A save of the JSON, TOML and YAML stores copies the file to "<file>~" first. Another user's
// link there, to a file only root may read, is replaced, never written through: the file it led
// to keeps its bytes, owner and mode, whoever owns the settings file.
TEST_F(PlantedLinkTest, ALinkAtTheBackupNameIsReplacedNotWrittenThrough) {
    for (const std::string& kind : mapping_kinds()) {
        for (const uid_t settings_owner : {uid_t{0}, another_user}) {
            SCOPED_TRACE(kind + ", settings of user " + std::to_string(settings_owner));
            const TemporaryFolder folder;
            const std::string shared = make_folder(folder.file("shared"), 0, 01777);
            const std::string private_folder = make_folder(folder.file("private"), 0, 0700);
            const std::string secret = private_folder + "/secret";
            write_bytes(secret, "root's own\n");
            ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
            const std::string name = saving_stores::file_name(kind);
            const std::string path = shared + "/" + name;
            saving_stores::create_store(kind, path, Map{{Value("token"), Value("old")}});
            ASSERT_EQ(chown(path.c_str(), settings_owner, settings_owner), 0);
            ASSERT_NO_FATAL_FAILURE(plant_link(secret, path + "~", another_user));
            const std::string secret_before = state_of(secret);

            EXPECT_EQ(failure_summary([&] { saving_stores::open_store(kind, path)("changed", Value("yes")); }),
                      "no failure");
            EXPECT_EQ(state_of(secret), secret_before);
            EXPECT_EQ(state_of(path + "~"), "missing") << "the backup goes after the save";
            EXPECT_EQ(shown(saved_value(kind, path, "changed")), shown(Value("yes")));
            EXPECT_EQ(owners_of(path), std::to_string(settings_owner) + ":" + std::to_string(settings_owner));
            EXPECT_EQ(entries_of(shared), Names{name});
        }
    }
}

// A link at the settings file's own name, or further along its chain, that sits in a sticky
// folder others may write is followed only when it is the saver's or the folder owner's, as the
// kernel's fs.protected_symlinks would have it: whatever that setting, the stores apply the rule.
struct LinkCase {
    const char* what;
    mode_t folder_mode;  // of the folder that holds the planted link
    uid_t folder_owner;
    uid_t link_owner;
    uid_t user;              // who loads and saves: root, or the unprivileged user
    bool target_exists;      // else the link leads to no file yet, and a save would create it
    bool reached_by_a_link;  // the settings path is a link of the user's, relative, to the planted one
    bool followed;
};

const std::vector<LinkCase>& link_cases() {
    static const std::vector<LinkCase> cases{
        {"another user's link to no file yet", 01777, 0, another_user, 0, false, false, false},
        {"another user's link to a file of root's", 01777, 0, another_user, 0, true, false, false},
        {"the user's own link", 01777, 0, unprivileged_id, unprivileged_id, true, false, true},
        {"the user's own link to no file yet", 01777, 0, unprivileged_id, unprivileged_id, false, false, true},
        {"the folder owner's link", 01777, another_user, another_user, 0, true, false, true},
        {"another user's link in a folder others may write that is not sticky", 0777, 0, another_user, 0, true, false,
         true},
        {"another user's link in a sticky folder others may not write", 01775, 0, another_user, 0, true, false, true},
        {"another user's link reached through the user's own", 01777, 0, another_user, 0, true, true, false},
    };
    return cases;
}

TEST_F(PlantedLinkTest, InASharedStickyFolderOnlyTheUsersOrTheFolderOwnersLinkIsFollowed) {
    for (const LinkCase& row : link_cases()) {
        for (const std::string& kind : saving_stores::available_kinds()) {
            SCOPED_TRACE(kind + ", " + row.what);
            const TemporaryFolder folder;
            ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
            const std::string shared = make_folder(folder.file("shared"), row.folder_owner, row.folder_mode);
            // The target lies in a folder only the user may enter.
            const std::string target_folder = make_folder(folder.file("private"), row.user, 0700);
            const std::string name = saving_stores::file_name(kind);
            const std::string target = target_folder + "/" + name;
            if (row.target_exists) {
                saving_stores::create_store(kind, target, Map{{Value("token"), Value("the user's")}});
                ASSERT_EQ(chown(target.c_str(), row.user, row.user), 0);
                ASSERT_EQ(chmod(target.c_str(), 0600), 0);
            }
            const std::string planted = shared + "/" + name;
            ASSERT_NO_FATAL_FAILURE(plant_link(target, planted, row.link_owner));
            std::string path = planted;
            if (row.reached_by_a_link) {
                path = folder.file(name);
                ASSERT_NO_FATAL_FAILURE(plant_link("shared/" + name, path, row.user));
            }
            const std::string target_before = state_of(target);
            const auto expect_outcome = [&](const std::string& summary, const char* what) {
                if (row.followed) {
                    EXPECT_EQ(summary, "no failure") << what;
                } else {
                    EXPECT_THAT(summary, HasSubstr(link_refusal(planted))) << what;
                }
            };

            if (row.target_exists) {
                expect_outcome(
                    as_user(row.user, [&] { return failure_summary([&] { saving_stores::read_store(kind, path); }); }),
                    "load");
            }
            expect_outcome(
                as_user(row.user,
                        [&] { return failure_summary([&] { saving_stores::create_store(kind, path, changed()); }); }),
                "save");
            if (row.followed) {
                EXPECT_EQ(shown(saved_value(kind, target, "changed")), shown(Value("yes")))
                    << "the save wrote the link's target";
                EXPECT_EQ(owners_of(target), std::to_string(row.user) + ":" + std::to_string(row.user));
            } else {
                EXPECT_EQ(state_of(target), target_before) << "nothing was written through the link";
            }
            EXPECT_EQ(std::filesystem::read_symlink(planted).string(), target);
            EXPECT_EQ(entries_of(shared), Names{name}) << "no backup and no temporary file is left";
        }
    }
}

// Brenvik makes "opts.ini" in the folder it starts in when it is missing, as LineSettings("opts.ini")
// does. Started in a shared folder where another user planted a link of that name into the
// starting user's private folder, it makes no file there, and says which link it refused.
TEST_F(PlantedLinkTest, AStartInASharedFolderCreatesNoSettingsFileThroughAnotherUsersLink) {
    const TemporaryFolder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0755), 0);
    const std::string shared = make_folder(folder.file("shared"), 0, 01777);
    const std::string home = make_folder(folder.file("home"), unprivileged_id, 0700);
    ASSERT_NO_FATAL_FAILURE(plant_link(home + "/opts.ini", shared + "/opts.ini", another_user));

    const std::string answer = as_unprivileged_user([&] {
        if (chdir(shared.c_str()) != 0) {
            return std::string("cannot enter the shared folder: ") + std::strerror(errno);
        }
        return failure_summary([] { LineSettings("opts.ini").setsave("charge_monitor", Value("off")); });
    });
    EXPECT_THAT(answer, HasSubstr(link_refusal("opts.ini")));
    EXPECT_EQ(entries_of(home), Names{});
    EXPECT_EQ(entries_of(shared), Names{"opts.ini"});
}

// The names a save gives its temporary files, through whichever call gives them.
class TemporaryNames final : public FileCalls {
public:
    int open_file(const char* path, int flags, mode_t mode) override {
        if ((flags & O_CREAT) != 0) {
            names.push_back(std::filesystem::path(path).filename().string());
        }
        return FileCalls::open_file(path, flags, mode);
    }

    int name_file(int descriptor, const char* name) override {
        names.push_back(std::filesystem::path(name).filename().string());
        return FileCalls::name_file(descriptor, name);
    }

    Names names;
};

// A text that a regular expression matches as it is.
std::string literal(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// Nobody can foretell the name of a save's temporary file: ".<name>.tmp<process id>-" and 16 hex
// digits from the system's random source. Files and links planted at the names a counter would
// give, 0 to 99, for the file and for its backup, neither fail a save nor are touched by it.
TEST(TemporaryNameTest, NamesPlantedAheadNeitherFailASaveNorAreTouched) {
    const TemporaryFolder folder;
    const std::string secret = folder.file("secret");
    write_bytes(secret, "not the settings\n");
    ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
    const std::string process = std::to_string(getpid());
    for (const std::string& kind : saving_stores::available_kinds()) {
        SCOPED_TRACE(kind);
        const std::string name = saving_stores::file_name(kind);
        const std::string path = folder.file(name);
        saving_stores::create_store(kind, path, Map{{Value("token"), Value("old")}});
        std::vector<std::pair<std::string, std::string>> planted;  // path, state
        for (const std::string& stem : {name, name + "~"}) {
            for (int counter = 0; counter < 100; ++counter) {
                const std::string at = folder.file("." + stem + ".tmp" + process + "-" + std::to_string(counter));
                if (counter % 2 == 0) {
                    write_bytes(at, "planted\n");
                } else {
                    ASSERT_EQ(symlink(secret.c_str(), at.c_str()), 0) << std::strerror(errno);
                }
                planted.emplace_back(at, state_of(at));
            }
        }
        const std::string secret_before = state_of(secret);

        TemporaryNames calls;
        {
            const ScopedFileCalls recorded(calls);
            const saving_stores::SetSave store = saving_stores::open_store(kind, path);
            EXPECT_EQ(failure_summary([&] { store("first", Value(1)); }), "no failure");
            EXPECT_EQ(failure_summary([&] { store("second", Value(2)); }), "no failure");
        }
        EXPECT_EQ(shown(saved_value(kind, path, "second")), shown(Value(2)));
        for (const auto& [at, state] : planted) {
            EXPECT_EQ(state_of(at), state) << at;
        }
        EXPECT_EQ(state_of(secret), secret_before);
        const std::regex form("\\." + literal(name) + "~?\\.tmp" + process + "-[0-9a-f]{16}");
        EXPECT_FALSE(calls.names.empty()) << "the temporary files were given names";
        const auto misnamed = std::find_if(calls.names.begin(), calls.names.end(), [&form](const std::string& given) {
            return !std::regex_match(given, form);
        });
        EXPECT_EQ(misnamed == calls.names.end() ? "" : *misnamed, "") << "a name that could be foretold";
        EXPECT_EQ(std::set<std::string>(calls.names.begin(), calls.names.end()).size(), calls.names.size())
            << "no two temporary files share a name";
        for (const auto& [at, state] : planted) {
            std::remove(at.c_str());
        }
        std::remove(path.c_str());
    }
}

// A member of the file's group who saves it keeps that group and the set-group-ID bit, which a
// write by anyone but root clears from a file its group may run.
TEST(SetGroupIdTest, AGroupMembersSaveKeepsSetGroupId) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root: the file is root's, saved by a member of its group";
    }
    constexpr gid_t group = 2345;  // nobody's group but the saver's in this test
    for (const mode_t folder_mode : {mode_t{0770}, mode_t{02770}}) {
        for (const std::string& kind : saving_stores::available_kinds()) {
            SCOPED_TRACE(kind + (folder_mode == 0770 ? ", folder 0770" : ", folder 2770"));
            const TemporaryFolder folder;
            ASSERT_EQ(chown(folder.path().c_str(), 0, group), 0);
            ASSERT_EQ(chmod(folder.path().c_str(), folder_mode), 0);
            const std::string name = saving_stores::file_name(kind);
            const std::string path = folder.file(name);
            saving_stores::create_store(kind, path, Map{{Value("token"), Value("old")}});
            ASSERT_EQ(chown(path.c_str(), 0, group), 0);
            ASSERT_EQ(chmod(path.c_str(), 02770), 0);

            const std::string answer = as_unprivileged_user(
                [&] {
                    return failure_summary([&] { saving_stores::open_store(kind, path)("changed", Value("yes")); });
                },
                group);
            EXPECT_EQ(answer, "no failure");
            EXPECT_EQ(state_of(path).substr(0, 15), "65534:2345 2770");
            EXPECT_EQ(folder.entries(), Names{name});
        }
    }
}

}  // namespace
}  // namespace settings_files_test
