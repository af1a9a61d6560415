#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "speech_output/outputs/speechd_client.h"
#include "support/scoped_environment.h"

// For tests: a private Speech Dispatcher daemon, started by tests/support/speechd-capture in a
// fresh folder, that writes down every text it is given. While the object lives SPEECHD_ADDRESS
// points at it, so libspeechd clients of this process reach it and nothing else.
namespace speech_output_test {

// Standard output of `command` under sh; nothing when it cannot run or fails.
std::optional<std::string> command_output(const std::string& command);

class SpeechdCapture {
public:
    // std::runtime_error with the script's reason when the daemon does not start.
    SpeechdCapture();
    ~SpeechdCapture();
    SpeechdCapture(const SpeechdCapture&) = delete;
    SpeechdCapture& operator=(const SpeechdCapture&) = delete;

    // Ends the daemon now; SPEECHD_ADDRESS keeps pointing at its (gone) socket.
    void stop();
    // Starts it again after stop(), on the same socket and adding to the same texts.
    void start();

    // The texts received so far, one per line.
    std::vector<std::string> spoken() const;
    // spoken() once it holds at least `count` lines, or as it stands after `timeout`.
    std::vector<std::string> wait_for(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    const std::string& address() const { return address_; }

private:
    std::string folder_;
    std::string address_;
    std::unique_ptr<test_support::ScopedEnvironment> environment_;
};

// The process's libspeechd with a log of what its clients were asked, and of the events that
// reached their callbacks:
//   "open" (a connection made or tried), "speak <text> events=<types>", "cancel", "close",
//   and "event <type>" as the service reports them.
class RecordingSpeechd : public speech_output::outputs::SpeechdLibrary {
public:
    RecordingSpeechd();

    std::unique_ptr<speech_output::outputs::SpeechdClient> SSIPClient(const std::string& name) const override;

    std::vector<std::string> calls() const;
    // The calls without the events.
    std::vector<std::string> requests() const;

    struct Log {
        mutable std::mutex mutex;
        std::vector<std::string> lines;
        void add(std::string line);
    };

private:
    std::shared_ptr<const speech_output::outputs::SpeechdLibrary> real_;
    std::shared_ptr<Log> log_;
};

const char* callback_type_name(speech_output::outputs::CallbackType type);

}  // namespace speech_output_test
