#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace play_sound_test {

// A FIFO the test holds open for writing: GStreamer opens it at once, then waits for bytes
// that come only when the test writes them, as a sound server or a source that hangs would.
class HeldFifo {
public:
    explicit HeldFifo(const std::filesystem::path& path) {
        if (::mkfifo(path.c_str(), 0600) != 0 || (descriptor_ = ::open(path.c_str(), O_RDWR)) < 0) {
            throw std::runtime_error("cannot make the FIFO " + path.string());
        }
    }
    ~HeldFifo() { close(); }
    HeldFifo(const HeldFifo&) = delete;
    HeldFifo& operator=(const HeldFifo&) = delete;

    void write(const std::string& bytes) const {
        ASSERT_EQ(::write(descriptor_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // The reader then sees the end of the file.
    void close() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
            descriptor_ = -1;
        }
    }

private:
    int descriptor_ = -1;
};

}  // namespace play_sound_test
