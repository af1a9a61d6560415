/*
 * Drives a scriptable macOS application by running the osascript command once per request. The
 * loader checks the command and makes a bridge, the bridge makes handles by application name, and
 * a handle builds an argument vector for one checked runner, which turns system errors and
 * non-zero exits into ScriptingCommandError. The command path, the time limit and the quoted
 * application name are set at construction and only read afterwards.
 */
#include "speech_output/outputs/osascript_bridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <utility>
#include <vector>

#include "common/format.h"
#include "common/repr.h"
#include "platform_support/captured_run.h"

namespace speech_output::outputs {
namespace {

using platform_support::CapturedRun;
using platform_support::run_captured;

// An AppleScript string literal: only the backslash and the double quote need escaping.
std::string applescript_literal(std::string_view text) {
    std::string literal = "\"";
    for (const char c : text) {
        // The backslash goes in front of the character it escapes, so a"b becomes "a\"b" with the
        // outer quotes added.
        if (c == '\\' || c == '"') {
            literal += '\\';
        }
        literal += c;
    }
    return literal + "\"";
}

std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all blanks has no first character to keep, and substr with npos would
    // throw.
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

class OsascriptApplication : public ApplicationHandle {
public:
    // The name is quoted once here, because it becomes part of the script source in both commands,
    // unlike the spoken text.
    OsascriptApplication(std::string command, std::chrono::milliseconds time_limit, const std::string& name)
        : command_(std::move(command)),
          time_limit_(time_limit),
          application_("application " + applescript_literal(name)) {}

    bool isrunning() override {
        // `running` is answered without launching the application.
        const CapturedRun run = run_checked({command_, "-e", application_ + " is running"}, "isrunning");
        // osascript ends its answer with a newline, which would defeat the exact comparisons
        // below.
        const std::string answer = trimmed(run.standard_output);
        if (answer == "true") {
            return true;
        }
        if (answer == "false") {
            return false;
        }
        // An unexpected answer is an error and not false, so that callers can tell it from an
        // application that is not running.
        throw ScriptingCommandError("isrunning answered " + common::repr(answer));
    }

    void output(std::string_view text) override {
        // The script reads the text from its run handler's arguments. "--" ends osascript's own
        // options, so a text that begins with "-" is not taken for one; the last item is read
        // so that the text is found whether or not "--" reaches the script.
        run_checked({command_, "-e", "on run argv", "-e", "tell " + application_ + " to output (last item of argv)", "-e",
                     "end run", "--", std::string(text)},
                    "output");
    }

private:
    // Returns only runs that exited with status 0. `command_name` serves the error messages alone.
    CapturedRun run_checked(const std::vector<std::string>& argv, const char* command_name) {
        CapturedRun run;
        try {
            run = run_captured(argv, time_limit_);
        } catch (const common::OSError& failure) {
            // Rethrown as the bridge's own error type, so callers see one kind of failure whether
            // the run could not be carried out or ended badly.
            throw ScriptingCommandError(common::format_printf("%s failed: %s", command_name, failure.what()));
        }
        if (run.exit_status != 0) {
            // A negative status marks a run ended by a signal, whose number is in a separate
            // field. Status 1 from an output command reads "output failed (exit status 1): "
            // followed by the trimmed error text.
            const std::string reason = run.exit_status < 0
                                           ? common::format_printf("ended by signal %d", run.signal)
                                           : common::format_printf("exit status %d", run.exit_status);
            throw ScriptingCommandError(common::format_printf("%s failed (%s): %s", command_name, reason.c_str(),
                                                              trimmed(run.standard_error).c_str()));
        }
        return run;
    }

    std::string command_;
    std::chrono::milliseconds time_limit_;
    std::string application_;
};

class OsascriptBridge : public ScriptingBridge {
public:
    OsascriptBridge(std::string command, std::chrono::milliseconds time_limit)
        : command_(std::move(command)), time_limit_(time_limit) {}

    std::unique_ptr<ApplicationHandle> app(const std::string& name) override {
        // The handle gets its own copies of the command and the limit, so it may outlive the
        // bridge.
        return std::make_unique<OsascriptApplication>(command_, time_limit_, name);
    }

private:
    std::string command_;
    std::chrono::milliseconds time_limit_;
};

}  // namespace

std::shared_ptr<ScriptingBridge> load_osascript_bridge(const std::string& command,
                                                       std::chrono::milliseconds time_limit) {
    struct stat status {};
    // The regular-file test is needed besides X_OK, because a directory can pass the execute check
    // too.
    if (::stat(command.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(command.c_str(), X_OK) != 0) {
        throw ScriptingBridgeImportError("Cannot find the scripting bridge: " + common::repr(command) +
                                         " is not an executable file");
    }
    return std::make_shared<OsascriptBridge>(command, time_limit);
}

}  // namespace speech_output::outputs
