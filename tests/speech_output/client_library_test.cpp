/*
 * Checks how client libraries are found, loaded and called, using fake libraries placed under the
 * program's data folder. The first tests cover the search order, the loader's errors and the
 * listing of library files. The fixture then loads one fake library and attaches a log to it, so
 * the later tests can compare both what an export returned and what it received. Calls the wrapper
 * refuses must leave no line in that log.
 */
#include "speech_output/client_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/platform_info.h"
#include "common/utf.h"
#include "platform_support/paths.h"
#include "speech_output/fake_client_library.h"
#include "speech_output/load_library.h"
#include "support/temporary_folder.h"

namespace speech_output_test {
namespace {

namespace fs = std::filesystem;
using speech_output::ArgType;
using speech_output::ClientArg;

fs::path program_folder() {
    return common::path_from_utf8(platform_support::embedded_data_path());
}

TEST(LoadLibraryTest, SeeksSpeechOutputLibThenLibSpeechOutputLib) {
    // The two fakes lie in different folders, so each lookup proves one place: the 32 file is in
    // the first folder, the 64 file only in the second. A file in neither is still answered with
    // its path in the first folder, so a result does not prove that the file exists.
    const fs::path folder = program_folder();
    EXPECT_EQ(common::path_from_utf8(speech_output::find_library_file("fake_client32.dll")),
              folder / "speech_output" / "lib" / "fake_client32.dll");
    EXPECT_EQ(common::path_from_utf8(speech_output::find_library_file("fake_client64.dll")),
              folder / "lib" / "speech_output" / "lib" / "fake_client64.dll");
    EXPECT_EQ(common::path_from_utf8(speech_output::find_library_file("absent.dll")),
              folder / "speech_output" / "lib" / "absent.dll");

    EXPECT_EQ(speech_output::load_library("fake_client32.dll")->call("fake_identity"), 32);
    EXPECT_EQ(speech_output::load_library("fake_client64.dll")->call("fake_identity"), 64);
}

TEST(LoadLibraryTest, MissingOrUnloadableFilesFailWithTheLoadersErrors) {
    try {
        speech_output::load_library("absent.dll");
        FAIL() << "no failure";
    } catch (const speech_output::ClientLibraryNotFoundError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr("absent.dll"));
    }
    // A file that is found but is no library gives a different error type than a missing one.
    EXPECT_THROW(speech_output::load_library("not_a_library.dll"), speech_output::ClientLibraryLoadError);
}

TEST(LoadLibraryTest, DatafilesAreNamedOnlyOnWindows) {
    {
        // The inner block ends the Linux override before the Windows one is made.
        const common::ScopedPlatformOverride platform({"Linux", 64});
        EXPECT_TRUE(speech_output::find_datafiles().empty());
    }
    const common::ScopedPlatformOverride platform({"Windows", 32});
    const auto datafiles = speech_output::find_datafiles();
    ASSERT_EQ(datafiles.size(), 1u);
    // The first member of the pair is a relative path, unlike the full paths that
    // find_library_file returns.
    EXPECT_EQ(common::path_from_utf8(datafiles[0].first), fs::path("speech_output") / "lib");
}

TEST(LoadLibraryTest, DatafilesAreTheDllsOfTheFolderInAnyLetterCase) {
    const test_support::TemporaryFolder temporary;
    const fs::path& folder = temporary.path();
    // Only the first three should match. The others each miss the rule in one way: another
    // extension, ".dll" not at the end, no dot before "dll", and an extension cut short.
    for (const char* name : {"nvda.dll", "SAAPI32.DLL", "dolapi.Dll", "notes.txt", "old.dll.bak", "dll", "a.dl"}) {
        std::ofstream(folder / name) << "x";
    }
    std::vector<fs::path> found;
    for (const std::string& file : speech_output::client_library_files(common::path_to_utf8(folder))) {
        found.push_back(common::path_from_utf8(file));
    }
    // Directory iteration has no fixed order, so the comparison must not depend on one.
    EXPECT_THAT(found, testing::UnorderedElementsAre(folder / "nvda.dll", folder / "SAAPI32.DLL", folder / "dolapi.Dll"));
    fs::remove_all(folder);
    // A folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(speech_output::client_library_files(common::path_to_utf8(folder)).empty());
}

class ClientLibraryTest : public testing::Test {
protected:
    // Declared before the library so that it is destroyed after this fixture's handle to the
    // library is released.
    FakeClientLog log;
    std::shared_ptr<speech_output::ClientLibrary> library = speech_output::load_library("fake_client64.dll");
    void SetUp() override { log.attach(*library); }
};

TEST_F(ClientLibraryTest, DefaultRulesPassNumbersWideTextsAndBytes) {
    // No types are declared in this test, so the arguments go by their own types. 7 - (-2) = 9
    // shows that the sign and the order survive; below, true and false arrive as 1 and 0.
    EXPECT_EQ(library->call("fake_subtract", {std::int32_t{7}, std::int32_t{-2}}), 9);
    EXPECT_EQ(library->call("fake_subtract", {true, false}), 1);
    // The second character lies outside the BMP and is a surrogate pair in UTF-16. The log must
    // show it whole again in UTF-8.
    EXPECT_EQ(library->call("fake_command", {common::utf8_to_utf16("\xe3\x81\x82 \xf0\x9f\x94\x8b"), std::int32_t{6},
                                             std::int32_t{1}}),
              6);
    library->call("fake_read_bytes", {std::string("ascii"), std::int32_t{0}, std::int32_t{1}});
    EXPECT_EQ(log.lines(), "fake_command \xe3\x81\x82 \xf0\x9f\x94\x8b 6 1\nfake_read_bytes ascii 0 1\n");
}

TEST_F(ClientLibraryTest, DeclaredTypesRefuseMisfitsBeforeTheExportRuns) {
    library->set_argtypes("fake_speak_text", {ArgType::wide_string});
    // In turn: byte text, a number, too few arguments and too many. The last has the right type
    // twice, so the count alone makes it fail.
    const std::vector<std::vector<ClientArg>> misfits = {
        {std::string("bytes")}, {std::int32_t{1}}, {}, {std::u16string(u"a"), std::u16string(u"b")}};
    for (const auto& arguments : misfits) {
        EXPECT_THROW(library->call("fake_speak_text", arguments), common::TypeError);
    }
    // The refused calls leave the declaration usable, and this is the only call that reaches the
    // export.
    library->call("fake_speak_text", {std::u16string(u"fits")});
    EXPECT_EQ(log.lines(), "fake_speak_text fits\n");
}

TEST_F(ClientLibraryTest, ExportsAreFoundByTheirExactNames) {
    // The library does export fake_identity, so only the letter case makes this fail.
    EXPECT_THROW(library->call("Fake_Identity"), common::AttributeError);
    // Declaring types for a missing export throws here, while the Output base class skips such
    // names in its settings.
    EXPECT_THROW(library->set_argtypes("fake_absent", {ArgType::int32}), common::AttributeError);
    EXPECT_THROW(library->call("fake_absent"), common::AttributeError);
}

}  // namespace
}  // namespace speech_output_test
