/*
 * Installs a log target that only records, then calls the function under test and logs through
 * wxWidgets. The messages must turn up in the captured stderr, none may reach the recording
 * target, and that target must have been deleted.
 */
#include "common/wx_log.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <string>

#include "support/captured_stream.h"

namespace common_test {
namespace {

// Stands for a target that would not reach stderr, such as the GUI's dialog target.
class RecordingLog : public wxLog {
public:
    RecordingLog(std::string& records, bool& deleted) : records_(records), deleted_(deleted) {}
    ~RecordingLog() override { deleted_ = true; }

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { records_ += text.utf8_string(); }

private:
    // References to the test's locals, because the test reads both after this object has been
    // deleted.
    std::string& records_;
    bool& deleted_;
};

TEST(WxLogTest, ReplacesTheActiveTargetWithStderr) {
    std::string recorded;
    bool old_target_deleted = false;
    // SetActiveTarget returns the previous target and leaves it to the caller, hence the delete.
    delete wxLog::SetActiveTarget(new RecordingLog(recorded, old_target_deleted));

    common::send_wx_log_to_stderr();
    test_support::CapturedStream captured_stderr(test_support::StandardStream::error);
    wxLogError("Speech engine %s failed", "espeak");
    wxLogWarning("Sound %d missing", 3);
    // Flushes so that buffered messages are written before the captured text is read.
    wxLog::FlushActive();
    const std::string output = captured_stderr.text();

    EXPECT_NE(output.find("Speech engine espeak failed"), std::string::npos) << output;
    EXPECT_NE(output.find("Sound 3 missing"), std::string::npos) << output;
    EXPECT_TRUE(old_target_deleted);
    EXPECT_EQ(recorded, "");
}

}  // namespace
}  // namespace common_test
