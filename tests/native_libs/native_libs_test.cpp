/*
 * Checks how the loader turns a library name into a path, opens the file and calls functions in
 * it, and which error each failing step raises. The current platform selects an entry in the
 * shared TYPES table; its prefix and extension shape the file name, its loader opens the file, and
 * the bitness picks one of the two folders. Tests steer this by overriding the platform, moving
 * the working folder or editing the table. The last two outlive a call, so such tests rely on the
 * LoaderTest fixture to restore them.
 */
#include "native_libs/native_libs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/platform_info.h"
#include "common/repr.h"
#include "native_libs/loader_fixture.h"
#include "support/temporary_folder.h"

namespace native_libs_test {
namespace {

namespace fs = std::filesystem;
using common::ScopedPlatformOverride;
using native_libs::CallingConvention;
using native_libs::ParameterType;
using native_libs::RawArgument;

// The fake library answers 32 or 64 as fixed by its build, which tells which folder it was loaded
// from.
std::int32_t identity_of(const native_libs::Library& library) {
    return library.call("fake_identity");
}

TEST_F(LoaderTest, PathsFollowTheSystemsNamingRulesAndTheProcessBitness) {
    struct Case {
        common::PlatformInfo platform;
        std::string libname;
        std::string x86_path;
        std::string x64_path;
        fs::path expected;  // below the working folder
    };
    const std::vector<Case> cases = {
        {{"Linux", 64}, "speechd", "lib32", "lib64", "lib64/libspeechd.so"},
        {{"Linux", 32}, "speechd", "lib32", "lib64", "lib32/libspeechd.so"},
        {{"Darwin", 64}, "speechd", ".", ".", "libspeechd.dylib"},
        // Prefix and extension are added even when the name has them.
        {{"Linux", 64}, "libspeechd.so", ".", ".", "liblibspeechd.so.so"},
        {{"Darwin", 32}, "libvoice.dylib", "lib32", "lib64", "lib32/liblibvoice.dylib.dylib"},
        // The path is normalised.
        {{"Linux", 64}, "espeak", "lib32", "lib32/.././lib64//", "lib64/libespeak.so"},
    };
    for (const Case& test : cases) {
        // The override ends with each iteration. Nothing is opened here, so the rules of a foreign
        // system can be checked on any host.
        const ScopedPlatformOverride platform(test.platform);
        // Comparing as paths and not as strings keeps the host's separator out of the result. In
        // the last case "lib32/.." cancels out and the "." and the doubled slash vanish, which
        // leaves lib64.
        EXPECT_EQ(path_of(native_libs::find_library_path(test.libname, test.x86_path, test.x64_path)),
                  (fs::current_path() / test.expected).lexically_normal())
            << test.platform.system << " " << test.platform.bits << " " << test.libname;
    }
    // An absolute folder is used as it stands and is not put below the working folder.
    const fs::path elsewhere = program_folder() / "lib64";
    const ScopedPlatformOverride platform({"Linux", 64});
    EXPECT_EQ(path_of(native_libs::find_library_path("x", "lib32", common::path_to_utf8(elsewhere))),
              elsewhere / "libx.so");
}

TEST_F(LoaderTest, DefaultFoldersAreTheWorkingFolderAtTheTimeOfTheCall) {
    const test_support::TemporaryFolder folder;
    fs::current_path(folder.path());
    {
        const ScopedPlatformOverride platform({"Linux", 64});
        // The expected path is built from the working folder as the system reports it, since that
        // can differ from folder.path() when a link is involved.
        EXPECT_EQ(path_of(native_libs::find_library_path("speechd")), fs::current_path() / "libspeechd.so");
    }

    // Moving on also leaves the temporary folder before it is destroyed, which matters on systems
    // that refuse to remove a folder in use.
    fs::current_path(program_folder() / "lib64");
    EXPECT_EQ(identity_of(*native_libs::load_library("fake_native")), 64);
}

TEST_F(LoaderTest, LoadsTheLibraryOfTheProcessBitnessWithTheSystemsConvention) {
    // No override is in force, so the 64 expected below assumes a 64-bit test process.
    const auto library = native_libs::load_library("fake_native", "lib32", "lib64");
    EXPECT_EQ(identity_of(*library), 64);
    // 7 - (-2) is 9, while swapped arguments would give -9, so the result also proves the order.
    const std::vector<RawArgument> numbers = {std::int32_t{7}, std::int32_t{-2}};
    EXPECT_EQ(library->call("fake_subtract", numbers), 9);
    // Exported names are matched with regard to case, so this spelling is not found.
    EXPECT_THROW(library->call("Fake_Subtract", numbers), common::AttributeError);
    {
        // A 32-bit process on a 64-bit system takes the 32-bit folder.
        const ScopedPlatformOverride platform({native_system(), 32});
        // The override changes the reported bitness and not the process, so the file in lib32 must
        // still be one that this process can open.
        EXPECT_EQ(identity_of(*native_libs::load_library("fake_native", "lib32", "lib64")), 32);
    }

    // On 64-bit Windows both conventions produce the same call, so a wrong choice would not show
    // in the results; the value itself has to be compared.
    const CallingConvention expected =
        native_system() == "Windows" ? CallingConvention::standard_call : CallingConvention::c_call;
    EXPECT_EQ(library->convention(), expected);
    const native_libs::FunctionTypeFactory functype = native_libs::get_functype();
    EXPECT_EQ(functype.convention(), expected);
    const native_libs::FunctionType subtract = functype({ParameterType::int32, ParameterType::int32});
    // A raw address is good only while its library is loaded, and `library` is held until the test
    // ends.
    EXPECT_EQ(subtract.call(library->address_of("fake_subtract"), numbers), 9);
    const std::vector<RawArgument> text = {static_cast<const void*>("battery")};
    EXPECT_EQ(functype({ParameterType::pointer}).call(library->address_of("fake_length"), text), 7);
}

TEST(FunctionTypeTest, ArgumentsThatDoNotFitFailBeforeTheCall) {
    const native_libs::FunctionType type(CallingConvention::c_call, {ParameterType::int32, ParameterType::pointer});
    // In turn: no arguments, one too few, one too many, a pointer where a number belongs, and a
    // number where a pointer belongs. Both count and types must match exactly.
    const std::vector<std::vector<RawArgument>> misfits = {
        {},
        {std::int32_t{1}},
        {std::int32_t{1}, static_cast<const void*>("x"), std::int32_t{2}},
        {static_cast<const void*>("x"), static_cast<const void*>("x")},
        {std::int32_t{1}, std::int32_t{2}},
    };
    for (const auto& arguments : misfits) {
        // A call that got through would jump to address zero.
        EXPECT_THROW(type.call(nullptr, arguments), common::TypeError) << arguments.size();
    }
    const std::vector<ParameterType> four(4, ParameterType::int32);
    // Too many parameters are refused when the type is built, before there is any address to call.
    EXPECT_THROW(native_libs::FunctionType(CallingConvention::c_call, four), common::TypeError);
}

TEST_F(LoaderTest, FilesThatCannotBeOpenedFailWithTheSystemsOwnError) {
    // One name has no file at all and the other has a file that is no library; both must end in
    // the system's error.
    for (const char* name : {"absent", "broken"}) {
        try {
            native_libs::load_library(name, "lib32", "lib64");
            // LibraryLoadError is also an OSError, so its handler has to come first; otherwise the
            // general one would accept it and the test would pass wrongly.
            FAIL() << name << " loaded";
        } catch (const native_libs::LibraryLoadError& error) {
            FAIL() << name << ": " << error.what();
        } catch (const common::OSError& error) {
            EXPECT_STRNE(error.what(), "") << name;
        }
    }
}

TEST_F(LoaderTest, LoaderGivingBackNothingIsALibraryLoadErrorNamingNameAndPath) {
    std::vector<std::string> opened;
    // The replacement refers to a local of this test, so it must not stay in the table; the
    // fixture's TearDown puts the saved entries back.
    entry(native_system()).loader = [&opened](const std::string& file) {
        opened.push_back(file);
        return std::shared_ptr<native_libs::Library>();
    };
    // The message shows the name in its repr form, so the single backslash here appears doubled
    // there.
    const std::string name = "odd\\name";
    try {
        native_libs::load_library(name, "lib32", "lib64");
        FAIL() << "no failure";
    } catch (const native_libs::LibraryLoadError& error) {
        const common::OSError& system_error = error;  // a handler for system errors catches it
        // The loader is asked exactly once: an empty answer is not retried with another path.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], native_libs::find_library_path(name, "lib32", "lib64"));
        EXPECT_EQ(system_error.what(),
                  "unable to load 'odd\\\\name'. Provided library path: " + common::repr(opened[0]));
    }
}

TEST_F(LoaderTest, ChangesToTheTableTakeEffectAtTheNextCall) {
    // This is a reference into the table itself, so the edits below are what the next lookup
    // reads; a copy would change nothing.
    native_libs::LibraryTypes& types = entry(native_system());
    types.prefix = "pre_";
    types.extension = ".plugin";
    EXPECT_EQ(native_libs::get_library_extension(), ".plugin");
    EXPECT_EQ(path_of(native_libs::find_library_path("x")), fs::current_path() / "pre_x.plugin");
}

TEST_F(LoaderTest, SystemWithoutAnEntryFailsEveryOperationWithTheLookupError) {
    int loads = 0;
    // Every entry gets a counting loader, so falling back to any other system's entry would show
    // in `loads`.
    for (auto& [name, types] : native_libs::TYPES()) {
        types.loader = [&loads](const std::string&) {
            ++loads;
            return std::shared_ptr<native_libs::Library>();
        };
    }
    const ScopedPlatformOverride platform({"FreeBSD", 64});
    // An exception of another type is not caught here and fails the test, while a missing one is
    // noted and the remaining operations still run.
    const auto expect_lookup_error = [](auto operation) {
        try {
            operation();
            ADD_FAILURE() << "no failure";
        } catch (const common::KeyError& error) {
            EXPECT_STREQ(error.what(), "'FreeBSD'");
        }
    };
    expect_lookup_error([] { native_libs::load_library("fake_native", "lib32", "lib64"); });
    expect_lookup_error([] { native_libs::find_library_path("fake_native"); });
    expect_lookup_error([] { native_libs::get_functype(); });
    expect_lookup_error([] { native_libs::get_library_extension(); });
    // The system is looked up before any loader runs, so even load_library must leave the count at
    // zero.
    EXPECT_EQ(loads, 0);
}

}  // namespace
}  // namespace native_libs_test
