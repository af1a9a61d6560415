#pragma once

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <memory>
#include <string>
#include <vector>

#include "hotkeys/wx_handler.h"
#include "support/captured_stream.h"
#include "support/wx_test_app.h"

// A real handler on a frame, with actions that write down their calls: what the tests of each
// system's hot keys stand on.
class SystemHandlerTest : public testing::Test {
protected:
    static void SetUpTestSuite() { start_wx(); }

    void make_handler() {
        window = new wxFrame(nullptr, wxID_ANY, "hot keys");
        handler = std::make_unique<hotkeys::WXHotkeyHandler>(window);
    }

    void TearDown() override {
        if (handler) {
            handler->unregister_all_keys();
            run_queued_calls();
        }
        handler.reset();
        delete window;
    }

    hotkeys::Action recording(const std::string& name) {
        return hotkeys::Action([this, name] { calls.push_back(name); }, name);
    }

    // Registers `key` and runs the queued registration; returns what it wrote on stderr.
    std::string register_and_run(const std::string& key, const hotkeys::Action& action) {
        handler->register_key(key, action);
        test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
        run_queued_calls();
        return captured_stderr.text();
    }

    wxFrame* window = nullptr;
    std::unique_ptr<hotkeys::WXHotkeyHandler> handler;
    std::vector<std::string> calls;
};
