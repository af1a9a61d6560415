/*
 * Activates COM objects by ProgID and checks what comes back through the automation wrapper:
 * values, argument order, and the exceptions for failed activations and failed calls. The first
 * tests use a system object and an unknown name; the later ones hold a registration of a fake
 * in-process server and reach it through load_com, so the registration must exist before the load.
 * The fake voice logs the calls that change it, and the tests read that log back to see what the
 * server really received.
 */
#include "native_libs/com.h"
#include "support/com_registration_windows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>


// The kit's real activation and IDispatch calls, under Wine on the test machines.
namespace native_libs_test {
namespace {

using native_libs::AutomationObject;
using native_libs::com_error;
using native_libs::ComValue;

constexpr const char* fake_prog_id = "Brenvik.FakeAutomation";

// std::get throws when the value holds another type, so a result of the wrong type fails the test
// instead of being converted.
std::string text_of(const ComValue& value) {
    return std::get<std::string>(value);
}

TEST(ComWindowsTest, SystemsOwnObjectTakesItsArgumentsInOrder) {
    // The first name cannot be activated, so this succeeds only if load_com goes on to the second
    // one.
    const auto file_system = native_libs::load_com({"No.Such.Object", "Scripting.FileSystemObject"});
    EXPECT_EQ(text_of(file_system->call("BuildPath", {std::string("first"), std::string("second")})), "first\\second");
}

TEST(ComWindowsTest, UnknownProgIdIsAComErrorWithItsResult) {
    try {
        native_libs::com_kit().EnsureDispatch("No.Such.Object");
        FAIL() << "no failure";
    } catch (const com_error& error) {
        EXPECT_EQ(error.hresult(), -2147221005);  // CO_E_CLASSSTRING
        // The text between the two ends is the system's own wording, so it is left out of the
        // comparison.
        EXPECT_THAT(error.what(), testing::StartsWith("(-2147221005, '"));
        EXPECT_THAT(error.what(), testing::EndsWith("', None, None)"));
    }
    EXPECT_THROW(native_libs::load_com({"No.Such.Object"}), com_error);
}

// An object that starts but describes nothing of itself: no interface can be known.
TEST(ComWindowsTest, ObjectWithoutTypeInformationIsATypeError) {
    // This server can be activated but reports zero type infos, so the error must come from the
    // step after activation and not be a com_error.
    const test_support::ScopedFakeServerRegistration registration(
        L"Brenvik.FakeAutomationUntyped", test_support::untyped_fake_server_path(),
        test_support::untyped_fake_voice_class_id);
    try {
        native_libs::load_com({"Brenvik.FakeAutomationUntyped"});
        FAIL() << "no failure";
    } catch (const native_libs::ComTypeError& error) {
        EXPECT_STREQ(error.what(), "The COM object 'Brenvik.FakeAutomationUntyped' gives no type information");
    }
}

class FakeServerTest : public testing::Test {
protected:
    // Members are built in this order and destroyed in reverse: the ProgID is registered before
    // load_com looks for it, and the voice is let go before the registration ends. Swapping the
    // two breaks every test of the fixture.
    test_support::ScopedFakeServerRegistration registration{L"Brenvik.FakeAutomation",
                                                             test_support::fake_server_path()};
    std::shared_ptr<AutomationObject> voice = native_libs::load_com({fake_prog_id});
};

TEST_F(FakeServerTest, ArgumentsReachTheServerInOrderWithTheirTypes) {
    // A true arrives as VARIANT_TRUE, which is -1, and std::to_wstring writes 2.5 with six
    // decimals. The accented letter goes in as two UTF-8 bytes and must survive the trip through a
    // BSTR.
    EXPECT_EQ(text_of(voice->call("Describe", {std::string("t\xc3\xa9xt"), std::int32_t{9}, true, false, 2.5,
                                               ComValue()})),
              "VT_BSTR:t\xc3\xa9xt|VT_I4:9|VT_BOOL:-1|VT_BOOL:0|VT_R8:2.500000|VT_EMPTY");
}

TEST_F(FakeServerTest, ValuePropertiesArePutAndObjectPropertiesByReference) {
    voice->put("Rate", std::int32_t{-4});
    EXPECT_EQ(std::get<std::int32_t>(voice->get("Rate")), -4);
    // The fake refuses a reference put on Rate and, below, a plain put on Voice, so sending the
    // wrong kind of put cannot go unnoticed.
    EXPECT_THROW(voice->put_ref("Rate", std::int32_t{1}), com_error);

    const auto voices = native_libs::items_of(*std::get<std::shared_ptr<AutomationObject>>(voice->call("GetVoices")));
    ASSERT_EQ(voices.size(), 2u);
    EXPECT_EQ(text_of(voices[1]->call("GetDescription")), "Fake Voice Ben");
    EXPECT_THROW(voice->put("Voice", voices[1]), com_error);
    // The fake starts with Anna, the first voice, so reading Ben back proves that the put took
    // effect.
    voice->put_ref("Voice", voices[1]);
    const auto current = std::get<std::shared_ptr<AutomationObject>>(voice->get("Voice"));
    EXPECT_EQ(text_of(current->call("GetDescription")), "Fake Voice Ben");
    // The log belongs to the server's module, not to one voice, so lines of earlier tests may come
    // first. Refused puts write nothing, which is why these two lines are adjacent.
    EXPECT_THAT(text_of(voice->get("Log")), testing::HasSubstr("put Rate -4\nputref Voice Fake Voice Ben\n"));
}

TEST_F(FakeServerTest, FailuresOfMembersAreComErrors) {
    try {
        voice->call("Fail");
        FAIL() << "no failure";
    } catch (const com_error& error) {
        // This is the general code that Invoke returned; the server's own scode, E_FAIL, does not
        // take its place. Source and description come from the EXCEPINFO.
        EXPECT_EQ(error.hresult(), -2147352567);  // DISP_E_EXCEPTION
        EXPECT_THAT(error.what(), testing::HasSubstr("'FakeVoice', 'Asked to fail'"));
    }
    EXPECT_THROW(voice->call("NoSuchMember"), com_error);
    // Speak wants the text first and the number second; the fake checks both types and answers a
    // swapped pair with a type mismatch.
    EXPECT_THROW(voice->call("Speak", {std::int32_t{9}, std::string("swapped")}), com_error);
}

}  // namespace
}  // namespace native_libs_test
