/*
 * Runs a private daemon through a shell script, reads back the texts it writes down, and wraps the
 * real client library in one that logs before passing on. The daemon's folder links the first
 * half: start, stop and spoken all work on it, and the address printed by the script goes into the
 * environment. In the second half a client and the callbacks it passes down share one log, which a
 * mutex guards because events may arrive while a test reads it.
 */
#include "speech_output/speechd_capture.h"

#include <stdio.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace speech_output_test {
namespace {

// The script's standard output, or std::runtime_error when it fails.
std::string run_script(const std::string& action, const std::string& folder) {
    // The quotes keep the folder one word for the shell, so the folder name itself must not
    // contain a single quote.
    const std::string command = "'" SPEECHD_CAPTURE_SCRIPT "' " + action + " '" + folder + "'";
    std::optional<std::string> output = command_output(command);
    if (!output) {
        throw std::runtime_error(command + " failed");
    }
    // The output becomes the daemon's address, and a newline left at its end would become part of
    // SPEECHD_ADDRESS.
    while (!output->empty() && output->back() == '\n') {
        output->pop_back();
    }
    return *output;
}

}  // namespace

std::optional<std::string> command_output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    // Each read takes at most 255 characters, so a longer line comes in pieces that the appends
    // join again.
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    // pclose waits for the command and returns its wait status; with anything but 0, the output
    // already read is dropped.
    if (pclose(pipe) != 0) {
        return std::nullopt;
    }
    return output;
}

SpeechdCapture::SpeechdCapture() {
    // Under /tmp: a socket path must stay short.
    char folder[] = "/tmp/brenvik-speechd-XXXXXX";
    // mkdtemp writes the final name over the six X characters, which is why the template is a
    // local array and not a pointer to a literal.
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("cannot make a folder for the daemon");
    }
    folder_ = folder;
    // Has to come before the environment is set, since address_ is filled from what the script
    // prints.
    start();
    environment_ = std::make_unique<test_support::ScopedEnvironment>("SPEECHD_ADDRESS", address_);
}

SpeechdCapture::~SpeechdCapture() {
    // An exception that left a destructor would end the test program. A test may have called
    // stop() itself, in which case the script is asked to stop a second time here.
    try {
        stop();
    } catch (const std::exception&) {
        // The folder is left for a look at the daemon's logs.
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void SpeechdCapture::start() {
    // A restart sets address_ again but leaves SPEECHD_ADDRESS as it was, so the script must give
    // the same address for the same folder.
    address_ = run_script("start", folder_);
}

void SpeechdCapture::stop() {
    run_script("stop", folder_);
}

std::vector<std::string> SpeechdCapture::spoken() const {
    std::vector<std::string> lines;
    // While the file does not exist the stream fails to open and the result is empty, not an
    // error.
    std::ifstream file(folder_ + "/spoken.txt");
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SpeechdCapture::wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines = spoken();
    // The result can hold more than count lines, or fewer after the timeout, so callers compare
    // the whole list. With count 2 and one line on file, it is read again every 20 ms.
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = spoken();
    }
    return lines;
}

}  // namespace speech_output_test

namespace speech_output_test {
namespace {

using speech_output::outputs::CallbackType;
using speech_output::outputs::SpeechdClient;

class RecordingClient : public SpeechdClient {
public:
    RecordingClient(std::unique_ptr<SpeechdClient> real, std::shared_ptr<RecordingSpeechd::Log> log)
        : real_(std::move(real)), log_(std::move(log)) {}

    void speak(std::string_view text, Callback callback, std::span<const CallbackType> event_types) override {
        std::string line = "speak " + std::string(text) + " events=";
        for (const CallbackType type : event_types) {
            // The line ends in '=' just before the first type, so that one gets no comma: BEGIN
            // and END give "events=BEGIN,END".
            line += std::string(line.back() == '=' ? "" : ",") + callback_type_name(type);
        }
        // Written down before the real call, so the request stands ahead of its own events and
        // stays logged even if the call throws.
        log_->add(line);
        real_->speak(
            text,
            [log = log_, callback = std::move(callback)](CallbackType type) {
                // The callback holds its own share of the log, so an event that arrives after this
                // client is destroyed can still be added.
                log->add(std::string("event ") + callback_type_name(type));
                callback(type);
            },
            event_types);
    }

    void cancel() override {
        log_->add("cancel");
        real_->cancel();
    }

    void close() override {
        log_->add("close");
        real_->close();
    }

private:
    std::unique_ptr<SpeechdClient> real_;
    std::shared_ptr<RecordingSpeechd::Log> log_;
};

}  // namespace

void RecordingSpeechd::Log::add(std::string line) {
    const std::lock_guard lock(mutex);
    lines.push_back(std::move(line));
}

RecordingSpeechd::RecordingSpeechd()
    : real_(speech_output::outputs::load_speechd()), log_(std::make_shared<Log>()) {}

std::unique_ptr<SpeechdClient> RecordingSpeechd::SSIPClient(const std::string& name) const {
    // Logged before connecting, so a failed attempt counts as an "open" too.
    log_->add("open");
    return std::make_unique<RecordingClient>(real_->SSIPClient(name), log_);
}

std::vector<std::string> RecordingSpeechd::calls() const {
    const std::lock_guard lock(log_->mutex);
    return log_->lines;
}

std::vector<std::string> RecordingSpeechd::requests() const {
    std::vector<std::string> result;
    // calls() returns a copy, so moving lines out of it leaves the log intact.
    for (std::string& line : calls()) {
        // Matches at position 0 alone: "speak event ..." is a request and is kept.
        if (line.rfind("event ", 0) != 0) {
            result.push_back(std::move(line));
        }
    }
    return result;
}

const char* callback_type_name(CallbackType type) {
    switch (type) {
        case CallbackType::BEGIN: return "BEGIN";
        case CallbackType::END: return "END";
        case CallbackType::INDEX_MARK: return "INDEX_MARK";
        case CallbackType::CANCEL: return "CANCEL";
        case CallbackType::PAUSE: return "PAUSE";
        case CallbackType::RESUME: return "RESUME";
    }
    return "?";
}

}  // namespace speech_output_test
