#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/scoped_environment.h"

namespace test_support {

// A private PulseAudio server, started by tests/support/pulseaudio-capture in a fresh folder,
// whose one sink plays into nothing and records all it plays. While the object lives, the
// environment leads this process's PulseAudio clients (GStreamer's pulsesink) and the programs
// it starts to that server and to nothing else; at its end the server stops (Linux).
class PulseaudioCapture {
public:
    // 16-bit mono samples, this many a second, as the sink plays them.
    static constexpr int sample_rate = 44100;
    // How many clients may connect at once. The server queues five connections it has not yet
    // accepted and refuses the next ("Connection refused"), which a busy server meets when
    // more clients than that start together.
    static constexpr int clients_at_once = 4;

    // std::runtime_error with the script's reason when the server does not start.
    PulseaudioCapture();
    ~PulseaudioCapture();
    PulseaudioCapture(const PulseaudioCapture&) = delete;
    PulseaudioCapture& operator=(const PulseaudioCapture&) = delete;

    // How many samples the sink has played since the server started, silence included.
    std::size_t played_count() const;
    // The samples played from the `first` one on.
    std::vector<std::int16_t> played_since(std::size_t first) const;
    // Whether played_count() reaches `count` within `timeout`: the sink plays in real time,
    // so that takes as long as the samples last.
    bool wait_until_played(std::size_t count, std::chrono::milliseconds timeout) const;

private:
    std::string folder_;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment_;
};

}  // namespace test_support
