/*
 * Checks how load_com picks the first COM object that starts from a list of names, and how
 * items_of walks a collection. A fake kit is installed in place of the real one, answers or fails
 * by name and notes its calls in order, so the tests can see which names were tried and where the
 * search ended. Before activating anything, load_com asks whether the wrapper cache is read-only.
 */
#include "native_libs/com.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "native_libs/fake_com_kit.h"

namespace native_libs_test {
namespace {

using native_libs::com_error;
using testing::ElementsAre;

// The kit is declared before the guard that installs it, so it is destroyed after the guard and is
// never left installed while dead.
class LoadComTest : public testing::Test {
protected:
    FakeComKit kit;
    native_libs::ScopedComKit installed{kit};
};

// The cache question comes even when there is nothing to load. The empty hresult marks the failure
// as load_com's own rather than one reported by COM.
TEST_F(LoadComTest, NoNamesFailsAtOnce) {
    try {
        native_libs::load_com({});
        FAIL() << "no failure";
    } catch (const com_error& error) {
        EXPECT_STREQ(error.what(), "Unable to load any of the provided com objects.");
        EXPECT_EQ(error.hresult(), std::nullopt);
    }
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly"));
}

TEST_F(LoadComTest, FirstNameThatStartsWinsAndEarlierFailuresStayHidden) {
    const auto jfwapi = std::make_shared<BareObject>();
    kit.answer("jfwapi", jfwapi);
    // This name would succeed if asked, so its absence from the calls proves that the search
    // stopped at "jfwapi".
    kit.answer("never.asked", std::make_shared<BareObject>());
    EXPECT_EQ(native_libs::load_com({"FreedomSci.JawsApi", "jfwapi", "never.asked"}), jfwapi);
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch FreedomSci.JawsApi", "EnsureDispatch jfwapi"));
}

// The text and code given for "b" do not come through. "a" is tried twice, as repeated names are
// not dropped.
TEST_F(LoadComTest, AllNamesFailingGiveOneFailureOfItsOwn) {
    kit.fail("b", com_error("(-2147221164, 'Class not registered', None, None)", -2147221164));
    try {
        native_libs::load_com({"a", "b", "a"});
        FAIL() << "no failure";
    } catch (const com_error& error) {
        EXPECT_STREQ(error.what(), "Unable to load any of the provided com objects.");
    }
    EXPECT_THAT(kit.calls, ElementsAre("is_readonly", "EnsureDispatch a", "EnsureDispatch b", "EnsureDispatch a"));
}

// Only a com_error moves the search on to the next name. The calls of both loads add up in one
// list, and "fine" is in neither part.
TEST_F(LoadComTest, OtherFailuresEndTheSearchUnchanged) {
    kit.fail("damaged", common::AttributeError("module has no attribute 'CLSIDToClassMap'"));
    kit.answer("fine", std::make_shared<BareObject>());
    EXPECT_THROW(native_libs::load_com({"damaged", "fine"}), common::AttributeError);
    kit.fail("typeless", native_libs::ComTypeError("no type information"));
    EXPECT_THROW(native_libs::load_com({"typeless", "fine"}), native_libs::ComTypeError);
    EXPECT_THAT(kit.calls,
                ElementsAre("is_readonly", "EnsureDispatch damaged", "is_readonly", "EnsureDispatch typeless"));
}

// Notes, at each activation, whether the wrapper cache could take what the activation learns.
class CacheWatchingKit : public FakeComKit {
public:
    std::vector<bool> writable_at_activation;

    std::shared_ptr<native_libs::AutomationObject> EnsureDispatch(const std::string& prog_id) override {
        // Noted before the base class activates, since the cache must already be writable at that
        // moment.
        writable_at_activation.push_back(!readonly);
        return FakeComKit::EnsureDispatch(prog_id);
    }
};

TEST(LoadComCacheTest, AReadOnlyCacheIsWritableByTheFirstActivationAndStaysSo) {
    CacheWatchingKit kit;
    const native_libs::ScopedComKit installed(kit);
    kit.readonly = true;
    kit.answer("x", std::make_shared<BareObject>());
    kit.answer("x", std::make_shared<BareObject>());
    native_libs::load_com({"x"});
    native_libs::load_com({"x"});
    EXPECT_THAT(kit.writable_at_activation, ElementsAre(true, true));
}

// A collection of two items, answering Count and Item(i) as a kit object would.
class TwoItems : public BareObject {
public:
    std::shared_ptr<BareObject> first = std::make_shared<BareObject>();
    std::shared_ptr<BareObject> second = std::make_shared<BareObject>();
    std::vector<std::int32_t> asked;

    native_libs::ComValue get(std::string_view name) override {
        return name == "Count" ? native_libs::ComValue(std::int32_t{2}) : native_libs::ComValue();
    }
    // The method name is ignored, and an index other than 0 gives the second item, so a walk that
    // ran too far would show in asked rather than fail here.
    native_libs::ComValue call(std::string_view, const std::vector<native_libs::ComValue>& arguments) override {
        const std::int32_t index = std::get<std::int32_t>(arguments.at(0));
        asked.push_back(index);
        return std::shared_ptr<native_libs::AutomationObject>(index == 0 ? first : second);
    }
};

// Indexes start at 0, so a Count of 2 must lead to Item(0) and Item(1) and no further call.
TEST(ItemsOfTest, WalksTheCollectionInItsOrder) {
    TwoItems collection;
    const auto items = native_libs::items_of(collection);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], collection.first);
    EXPECT_EQ(items[1], collection.second);
    EXPECT_THAT(collection.asked, ElementsAre(0, 1));
}

}  // namespace
}  // namespace native_libs_test
