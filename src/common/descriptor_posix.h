#pragma once

#include <unistd.h>

#include <cerrno>

namespace common {

// An open file descriptor (or -1), closed when it goes, so that the paths that fail early close it
// too.
class Descriptor {
public:
    explicit Descriptor(int value) noexcept : value_(value) {}
    ~Descriptor() {
        if (value_ >= 0) {
            ::close(value_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const noexcept { return value_; }
    // Hands the descriptor over to the caller, who closes it.
    int release() noexcept {
        const int value = value_;
        value_ = -1;
        return value;
    }
    // Closes now, answering close()'s errno or 0.
    int close() noexcept {
        const int value = value_;
        value_ = -1;
        return ::close(value) == 0 ? 0 : errno;
    }

private:
    int value_;
};

}  // namespace common
