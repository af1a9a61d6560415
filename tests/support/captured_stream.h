#pragma once

#include <filesystem>
#include <string>

namespace test_support {

enum class StandardStream { output, error };

// Captures what the process writes on its standard output or standard error while alive,
// through C++ streams, C stdio and the file descriptor alike: the descriptor is pointed at a
// temporary file and pointed back at the end.
class CapturedStream {
public:
    explicit CapturedStream(StandardStream stream);
    ~CapturedStream();
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    // Stops capturing and returns everything written since the start; later calls return the
    // same text.
    std::string text();

private:
    void stop();

    int descriptor_;
    int saved_descriptor_ = -1;
    std::filesystem::path file_;
    std::string text_;
};

}  // namespace test_support
