/*
 * Runs a helper script to start and stop a sound server in a temporary folder, and reads what was
 * played from the file played.raw there. The constructor makes the folder, runs "start" and turns
 * the NAME=value lines it prints into ScopedEnvironment objects. The destructor restores the
 * environment, runs "stop" and then removes the folder. The readers look only at the file's size
 * or content, so the folder's path is all they share.
 */
#include "support/pulseaudio_capture_linux.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/error.h"
#include "platform_support/captured_run.h"

namespace test_support {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t bytes_per_sample = 2;

// The script's standard output, or std::runtime_error with its reason.
std::string run_script(const std::string& action, const std::string& folder) {
    const std::string script = BRENVIK_PULSEAUDIO_CAPTURE_SCRIPT;
    std::string failure;
    try {
        // The script gives the server 5 s; the rest is for the script itself on a busy machine.
        const platform_support::CapturedRun run = platform_support::run_captured({script, action, folder}, 20s);
        if (run.exit_status == 0) {
            return run.standard_output;
        }
        failure = run.standard_error;
    } catch (const common::Error& error) {
        // A run that throws ends in the same std::runtime_error as a nonzero exit status, so
        // callers meet one type of failure.
        failure = error.what();
    }
    throw std::runtime_error(script + " " + action + " failed: " + failure);
}

}  // namespace

PulseaudioCapture::PulseaudioCapture() {
    // Under the temporary folder by a short name: a socket's path holds at most 107 bytes.
    std::string pattern = (std::filesystem::temp_directory_path() / "brenvik-pulse-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a folder for the sound server");
    }
    // mkdtemp has replaced the X's in place, so this is the folder's real name.
    folder_ = pattern;
    std::istringstream settings(run_script("start", folder_));
    for (std::string line; std::getline(settings, line);) {
        const std::size_t equals = line.find('=');
        // Lines without "=" are skipped. The first "=" splits, so "A=b=c" sets A to "b=c".
        if (equals != std::string::npos) {
            environment_.push_back(
                std::make_unique<ScopedEnvironment>(line.substr(0, equals), line.substr(equals + 1)));
        }
    }
}

PulseaudioCapture::~PulseaudioCapture() {
    environment_.clear();
    try {
        run_script("stop", folder_);
    } catch (const std::exception&) {
        // The folder is left for a look at the server's log.
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

std::size_t PulseaudioCapture::played_count() const {
    std::error_code error;
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(folder_) / "played.raw", error);
    // A file that cannot be measured, such as one not yet made, counts as nothing played, which
    // lets a wait begin early. The division drops half a sample: 5 bytes give 2.
    return error ? 0 : static_cast<std::size_t>(bytes / bytes_per_sample);
}

std::vector<std::int16_t> PulseaudioCapture::played_since(std::size_t first) const {
    std::ifstream file(std::filesystem::path(folder_) / "played.raw", std::ios::binary);
    // Sample 100 starts at byte 200. Past the end of the file the first read fails and the result
    // is empty.
    file.seekg(static_cast<std::streamoff>(first * bytes_per_sample));
    std::vector<std::int16_t> samples;
    unsigned char pair[bytes_per_sample];
    while (file.read(reinterpret_cast<char*>(pair), bytes_per_sample)) {
        // The low byte comes first: 0x34 0x12 gives 0x1234, and 0xff 0xff gives -1 through the
        // cast.
        samples.push_back(static_cast<std::int16_t>(pair[0] | pair[1] << 8));
    }
    return samples;
}

bool PulseaudioCapture::wait_until_played(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The count is looked at before the clock, so a count already reached succeeds even with a
    // zero timeout.
    while (played_count() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

}  // namespace test_support
