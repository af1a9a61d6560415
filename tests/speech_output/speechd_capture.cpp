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
    const std::string command = "'" SPEECHD_CAPTURE_SCRIPT "' " + action + " '" + folder + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot run " + command);
    }
    std::string output;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        output += buffer;
    }
    if (pclose(pipe) != 0) {
        throw std::runtime_error(command + " failed");
    }
    while (!output.empty() && output.back() == '\n') {
        output.pop_back();
    }
    return output;
}

}  // namespace

SpeechdCapture::SpeechdCapture() {
    // Under /tmp: a socket path must stay short.
    char folder[] = "/tmp/brenvik-speechd-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        throw std::runtime_error("cannot make a folder for the daemon");
    }
    folder_ = folder;
    address_ = run_script("start", folder_);
    environment_ = std::make_unique<platform_support_test::ScopedEnvironment>("SPEECHD_ADDRESS", address_);
}

SpeechdCapture::~SpeechdCapture() {
    try {
        stop();
    } catch (const std::exception&) {
        // The folder is left for a look at the daemon's logs.
        return;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void SpeechdCapture::stop() {
    run_script("stop", folder_);
}

std::vector<std::string> SpeechdCapture::spoken() const {
    std::vector<std::string> lines;
    std::ifstream file(folder_ + "/spoken.txt");
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SpeechdCapture::wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> lines = spoken();
    while (lines.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        lines = spoken();
    }
    return lines;
}

}  // namespace speech_output_test
