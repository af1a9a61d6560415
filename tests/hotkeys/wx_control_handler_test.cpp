#include "hotkeys/wx_handler.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/error.h"
#include "support/captured_stream.h"
#include "support/wx_test_app.h"

namespace hotkeys_test {
namespace {

using hotkeys::Action;
using hotkeys::WXControlHotkeyHandler;

// The control on a real frame, fed key-down events made here: wxGTK never reports the Super
// key as meta, and the real keyboard has its own tests.
class WXControlHandlerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { start_wx(); }

    void SetUp() override {
        window = new wxFrame(nullptr, wxID_ANY, "key capture");
        control = new WXControlHotkeyHandler(window);
    }

    // The frame takes its child control along.
    void TearDown() override { delete window; }

    Action recording(const std::string& name) {
        return Action([this, name] { calls.push_back(name); }, name);
    }

    // Delivers a key-down to the control as wx would; returns whether it was skipped on.
    bool key_down(int key_code, int modifiers = wxMOD_NONE) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key_code;
        event.SetControlDown((modifiers & wxMOD_CONTROL) != 0);
        event.SetAltDown((modifiers & wxMOD_ALT) != 0);
        event.SetShiftDown((modifiers & wxMOD_SHIFT) != 0);
        event.SetMetaDown((modifiers & wxMOD_META) != 0);
        event.SetId(control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
        return event.GetSkipped();
    }

    wxFrame* window = nullptr;
    WXControlHotkeyHandler* control = nullptr;
    std::vector<std::string> calls;
};

TEST_F(WXControlHandlerTest, IsALabelLessStaticTextChildThatTakesTheFocus) {
    EXPECT_EQ(control->GetParent(), window);
    EXPECT_TRUE(control->GetLabel().empty());
    EXPECT_NE(wxDynamicCast(control, wxStaticTextBase), nullptr);
    EXPECT_TRUE(control->IsFocusable());
    EXPECT_TRUE(control->active_keys().empty());
}

TEST_F(WXControlHandlerTest, KeyDownsBecomeKeyStrings) {
    struct Case {
        int key_code;
        int modifiers;
        std::string key;
    };
    const Case cases[] = {
        {'A', wxMOD_CONTROL | wxMOD_SHIFT, "control+shift+a"},
        {'C', wxMOD_SHIFT | wxMOD_META, "shift+win+c"},
        {'Q', wxMOD_META | wxMOD_SHIFT | wxMOD_ALT | wxMOD_CONTROL, "control+alt+shift+win+q"},
        {'1', wxMOD_NONE, "1"},
        // Named codes keep their names, also where a character would stand.
        {WXK_SPACE, wxMOD_NONE, "space"},
        {WXK_DELETE, wxMOD_ALT, "alt+delete"},
        {WXK_F1, wxMOD_SHIFT, "shift+f1"},
        // Of several names for one code, the one that sorts last.
        {WXK_BACK, wxMOD_NONE, "control_h"},
        {WXK_CONTROL, wxMOD_CONTROL, "control+raw_control"},
        {WXK_TAB, wxMOD_NONE, "tab"},
        {WXK_RETURN, wxMOD_NONE, "return"},
        {WXK_ESCAPE, wxMOD_NONE, "escape"},
        // Unnamed codes of 28 to 255 are characters, in lower case.
        {28, wxMOD_NONE, "\x1c"},
        {0xC4, wxMOD_NONE, "\xC3\xA4"},         // Ä gives ä
        {0xD7, wxMOD_NONE, "\xC3\x97"},         // × has no lower case
        {0xDE, wxMOD_SHIFT, "shift+\xC3\xBE"},  // Þ gives þ
        {0xFF, wxMOD_NONE, "\xC3\xBF"},         // ÿ stays
        // Unnamed codes outside it (every code up to 27 has a name).
        {256, wxMOD_CONTROL, "control+(256)unknown"},
        {-1, wxMOD_NONE, "(-1)unknown"},
    };
    std::vector<std::string> expected;
    for (const Case& each : cases) {
        control->register_key(each.key, recording(each.key));
        expected.push_back(each.key);
    }
    // Written in the canonical order, which the control never produces.
    control->register_key("win+shift+c", recording("win+shift+c"));

    for (const Case& each : cases) {
        key_down(each.key_code, each.modifiers);
    }
    EXPECT_EQ(calls, expected);
}

TEST_F(WXControlHandlerTest, KeyDownsEndAtTheControlWhetherOrNotTheyHaveAnAction) {
    control->register_key("a", recording("a"));
    EXPECT_FALSE(key_down('A'));
    EXPECT_FALSE(key_down('B'));
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
}

TEST_F(WXControlHandlerTest, RegistrationsActAtOnceEvenFromAnAction) {
    control->register_key("a", Action([this] {
        calls.push_back("a");
        control->register_key("b", recording("b"));
    }));
    key_down('A');
    key_down('B');  // no event loop ran in between
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    control->unregister_all_keys();
    key_down('A');
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(WXControlHandlerTest, AFailingActionIsReportedAndTheNextKeyDownStillWorks) {
    control->register_key("f9", Action([]() -> void { throw std::runtime_error("action failed"); }));
    control->register_key("a", recording("a"));
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    key_down(WXK_F9);
    key_down('A');
    EXPECT_EQ(captured_stderr.text(), "Error in key press: action failed\n");
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
}

TEST_F(WXControlHandlerTest, TheRepeatRateReachesTheCore) {
    auto* slow = new WXControlHotkeyHandler(window, 60.0);
    slow->register_key("a", recording("a"));
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = 'A';
    slow->process_key(event);
    slow->process_key(event);
    EXPECT_EQ(calls, std::vector<std::string>{"a"});
}

std::vector<std::string>& wx_asserts() {
    static std::vector<std::string> messages;
    return messages;
}

void record_wx_assert(const wxString&, int, const wxString&, const wxString& condition, const wxString& message) {
    wx_asserts().push_back(condition.utf8_string() + ": " + message.utf8_string());
}

TEST_F(WXControlHandlerTest, WithoutAParentWxRefusesTheControlAndTheConstructorSaysSo) {
    // wx's own handler would stop for a dialog.
    const wxAssertHandler_t previous = wxSetAssertHandler(record_wx_assert);
    wx_asserts().clear();
    EXPECT_THROW(WXControlHotkeyHandler(), common::Error);
    wxSetAssertHandler(previous);
    EXPECT_FALSE(wx_asserts().empty());
}

}  // namespace
}  // namespace hotkeys_test
