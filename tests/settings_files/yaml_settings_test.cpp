#include "settings_files/yaml_settings.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>

#include "common/error.h"
#include "settings_files/test_support.h"
#include "settings_files/yaml_format.h"

namespace settings_files_test {
namespace {

class MyYaml : public YAMLSettings {
public:
    using YAMLSettings::YAMLSettings;
    std::string_view class_name() const override { return "MyYaml"; }
};

// The Loader a store's load_kwargs hold: "plain data", "none", or "other".
std::string kept_loader(const YAMLSettings& store) {
    const std::any* loader = store.load_kwargs.find("Loader");
    if (loader == nullptr) {
        return "none";
    }
    const YamlLoader* mode = std::any_cast<YamlLoader>(loader);
    return mode != nullptr && *mode == YamlLoader::plain_data ? "plain data" : "other";
}

TEST(YamlSettings, SetsaveWritesTheWholeStoreAndFromFileReadsItBackInOrder) {
    TemporaryFolder folder;
    const std::string path = folder.file("settings.yaml");
    // The text holds characters no ANSI code page has: the file holds them as escapes.
    YAMLSettings store(Map{{Value("zeta"), Value("off")},
                           {Value("alpha"), Value(2.0)},
                           {Value("name"), Value("caf\u00e9 \U0001F600")}},
                       path);
    store.setsave("list", list_of({Value("123"), Value(1)}));

    EXPECT_EQ(read_bytes(path),
              native_lines("zeta: \"off\"\nalpha: 2.0\nname: \"caf\\xE9 \\U0001F600\"\nlist:\n  - \"123\"\n  - 1\n"));
    const YAMLSettings read = YAMLSettings::from_file(path);
    EXPECT_EQ(shown(Value(read.data)), shown(Value(store.data)));
    EXPECT_EQ(read.filename, path);
    EXPECT_EQ(kept_loader(read), "plain data");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings.yaml"});
}

TEST(YamlSettings, LoadMergesTheFileAndAnyLineEndsAreRead) {
    TemporaryFolder folder;
    const std::string path = folder.file("other.yml");
    write_bytes(path, "a: 1\r\nb: [x, y]\rc: ~\n");
    YAMLSettings store(Map{{Value("keep"), Value(true)}, {Value("a"), Value(0)}});
    store.load(path);
    EXPECT_EQ(store.filename, path);
    EXPECT_EQ(shown(Value(store.data)), "dict {'keep': True, 'a': 1, 'b': ['x', 'y'], 'c': None}");
}

TEST(YamlSettings, ALoadWithoutLoaderReadsAsPlainDataAgain) {
    TemporaryFolder folder;
    const std::string path = folder.file("s.yaml");
    write_bytes(path, "a: 1\n");
    YAMLSettings store(Map(), path);

    // A Loader the reader does not have fails the load, and load_kwargs keep it ...
    const std::exception_ptr refused = failure_of([&] {
        store.load(std::nullopt, FormatOptions{{"Loader", Value("FullLoader")}});
    });
    EXPECT_EQ(failure_chain(refused).front(), "TypeError");
    EXPECT_EQ(kept_loader(store), "other");
    EXPECT_TRUE(store.data.empty());

    // ... until a load without one puts the plain-data mode in its place.
    store.load();
    EXPECT_EQ(kept_loader(store), "plain data");
    EXPECT_EQ(shown(Value(store.data)), "dict {'a': 1}");

    // A null Loader is no Loader.
    store.load(std::nullopt, FormatOptions{{"Loader", Value()}});
    EXPECT_EQ(kept_loader(store), "plain data");
}

// A text of 256 KB repeated 200 times: far fewer values than the reader's limit, but more
// text than a document of this size may repeat.
std::string repeated_text_document() {
    std::string text = "a: 2\nt: &t " + std::string(256 * 1024, 'x') + "\ncopies: [*t";
    for (int copy = 1; copy < 200; ++copy) {
        text += ", *t";
    }
    return text + "]\n";
}

TEST(YamlSettings, ADocumentTheReaderRefusesFailsTheLoadAndDataStays) {
    TemporaryFolder folder;
    const std::string path = folder.file("s.yaml");
    for (const std::string& document :
         {std::string("a: 2\nb: !!python/object:os.system [echo]\n"), repeated_text_document()}) {
        write_bytes(path, document);
        YAMLSettings store(Map{{Value("a"), Value(1)}}, path);
        EXPECT_THROW(store.load(), YamlError);
        EXPECT_TRUE(Value(store.data) == Value(Map{{Value("a"), Value(1)}})) << shown(Value(store.data)).substr(0, 100);
    }
}

TEST(YamlSettings, TheLoaderReadsAnExistingFileOrKeepsTheDefaultsOfAMissingOne) {
    TemporaryFolder folder;
    const std::string path = folder.file("s.yaml");
    const Map defaults{{Value("a"), Value(0)}, {Value("b"), Value("bee")}};

    EXPECT_THROW(YAMLSettings::from_file(path), common::FileNotFoundError);
    const YAMLSettings missing = settings_files::load_yaml_settings(path, defaults);
    EXPECT_EQ(shown(Value(missing.data)), shown(Value(defaults)));
    EXPECT_EQ(missing.filename, path);
    EXPECT_TRUE(folder.entries().empty());

    write_bytes(path, "c: 3\na: 1\n");
    const YAMLSettings existing = settings_files::load_yaml_settings(path, defaults);
    EXPECT_EQ(shown(Value(existing.data)), "dict {'c': 3, 'a': 1, 'b': 'bee'}");

    // A file that does not read is never replaced by the defaults.
    write_bytes(path, "a: 1\na: 2\n");
    EXPECT_THROW(settings_files::load_yaml_settings(path, defaults), YamlError);
}

TEST(YamlSettings, FromFileAndTheLoaderBuildTheDerivedClassTheyAreCalledFor) {
    TemporaryFolder folder;
    const std::string path = folder.file("s.yaml");
    write_bytes(path, "a: 1\n");
    auto from_file = YAMLSettings::from_file<MyYaml>(path);
    auto loaded = settings_files::load_yaml_settings<MyYaml>(path);
    auto from_defaults = settings_files::load_yaml_settings<MyYaml>(folder.file("missing.yaml"));
    static_assert(std::is_same_v<decltype(from_file), MyYaml>);
    static_assert(std::is_same_v<decltype(loaded), MyYaml>);
    static_assert(std::is_same_v<decltype(from_defaults), MyYaml>);
    EXPECT_EQ(shown(Value(from_file.data)), "dict {'a': 1}");
    EXPECT_EQ(shown(Value(loaded.data)), "dict {'a': 1}");
}

TEST(YamlSettings, AFailedSaveKeepsTheOldFileAndTheKeyInMemory) {
    TemporaryFolder folder;
    const std::string path = folder.file("s.yaml");
    YAMLSettings store(Map{{Value("a"), Value(1)}}, path);
    store.save();
    const std::string before = read_bytes(path);

    EXPECT_THROW(store.setsave("bad", Value("\xff")), YamlError);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_TRUE(store.contains("bad"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"s.yaml"});

    // Writer options are refused before the file is touched.
    EXPECT_EQ(failure_text(failure_of([&] {
                  store.save(std::nullopt, FormatOptions{{"indent", Value(4)}});
              })),
              "YAMLSettings.save() got an unexpected keyword argument 'indent'");
    EXPECT_EQ(read_bytes(path), before);
}

TEST(YamlSettings, SetsaveWithoutAFileNameSetsTheKeyThenFails) {
    YAMLSettings store;
    const std::exception_ptr failure = failure_of([&] { store.setsave("k", Value("v")); });
    EXPECT_EQ(failure_text(failure), "`filename` must be set.");
    EXPECT_EQ(shown(Value(store.data)), "dict {'k': 'v'}");
}

TEST(YamlSettings, KeepsItsMappingTypeAsADeclaredMember) {
    YAMLSettings store(Map{{Value("_dict"), Value("key")}}, {}, MappingType::derived("OrderedDict"));
    EXPECT_EQ(store._dict, MappingType::derived("OrderedDict"));
    EXPECT_EQ(YAMLSettings()._dict, MappingType::plain());
    // A by-name write to a declared member's name leaves the key of the same name alone.
    EXPECT_THROW(store.set_attribute("_dict", Value("x")), common::TypeError);
    EXPECT_EQ(shown(store["_dict"]), "str 'key'");
}

}  // namespace
}  // namespace settings_files_test
