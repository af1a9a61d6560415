#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform_support/scoped_environment.h"

// For tests: a private Speech Dispatcher daemon, started by tests/support/speechd-capture in a
// fresh folder, that writes down every text it is given. While the object lives SPEECHD_ADDRESS
// points at it, so libspeechd clients of this process reach it and nothing else.
namespace speech_output_test {

class SpeechdCapture {
public:
    // std::runtime_error with the script's reason when the daemon does not start.
    SpeechdCapture();
    ~SpeechdCapture();
    SpeechdCapture(const SpeechdCapture&) = delete;
    SpeechdCapture& operator=(const SpeechdCapture&) = delete;

    // Ends the daemon now; SPEECHD_ADDRESS keeps pointing at its (gone) socket.
    void stop();

    // The texts received so far, one per line.
    std::vector<std::string> spoken() const;
    // spoken() once it holds at least `count` lines, or as it stands after `timeout`.
    std::vector<std::string> wait_for(std::size_t count,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    const std::string& address() const { return address_; }

private:
    std::string folder_;
    std::string address_;
    std::unique_ptr<platform_support_test::ScopedEnvironment> environment_;
};

}  // namespace speech_output_test
