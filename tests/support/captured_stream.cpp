#include "support/captured_stream.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <system_error>

#include "support/descriptors.h"

namespace test_support {

namespace {

// Sends on what the streams still hold, so text written before the switch goes where it was
// meant to go and text written during the capture lands in the file.
void flush(StandardStream stream) {
    if (stream == StandardStream::output) {
        std::cout.flush();
        std::fflush(stdout);
    } else {
        std::cerr.flush();
        std::clog.flush();
        std::fflush(stderr);
    }
}

}  // namespace

CapturedStream::CapturedStream(StandardStream stream) : descriptor_(stream == StandardStream::output ? 1 : 2) {
    std::random_device random;
    file_ = std::filesystem::temp_directory_path() / ("brenvik-captured-" + std::to_string(random()));
    flush(stream);
    const int file_descriptor = descriptors::open_for_writing(file_);
    saved_descriptor_ = descriptors::duplicate(descriptor_);
    descriptors::duplicate_onto(file_descriptor, descriptor_);
    descriptors::close(file_descriptor);
}

CapturedStream::~CapturedStream() {
    stop();
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
}

std::string CapturedStream::text() {
    if (saved_descriptor_ >= 0) {
        stop();
        std::ifstream in(file_, std::ios::binary);
        text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return text_;
}

void CapturedStream::stop() {
    if (saved_descriptor_ < 0) {
        return;
    }
    flush(descriptor_ == 1 ? StandardStream::output : StandardStream::error);
    try {
        descriptors::duplicate_onto(saved_descriptor_, descriptor_);
    } catch (const std::system_error&) {
        // Nothing sensible is left to write a report to; the descriptor stays on the file.
    }
    descriptors::close(saved_descriptor_);
    saved_descriptor_ = -1;
}

}  // namespace test_support
