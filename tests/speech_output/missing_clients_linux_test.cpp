#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing::ElementsAre;
using testing::StartsWith;

// The file the dynamic loader finds for `library`, through one of its exports.
std::string library_path(const char* library, const char* symbol) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    Dl_info info{};
    if (handle == nullptr || dladdr(dlsym(handle, symbol), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    return info.dli_fname;
}

// Standard output of `command` under sh, split into lines; nullopt when it failed.
std::optional<std::vector<std::string>> output_of(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::nullopt;
    }
    std::string text;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        text += buffer;
    }
    if (pclose(pipe) != 0) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The probe runs in a mount namespace of its own in which both client libraries are empty
// files: the loader finds them and cannot load them, as on a machine where they are broken.
TEST(MissingClientsLinuxTest, EachBackEndPrintsItsNoticeAndStaysInactive) {
    const std::string unshare = geteuid() == 0 ? "unshare --mount" : "unshare --map-root-user --mount";
    if (!output_of(unshare + " true 2>/dev/null").has_value()) {
        GTEST_SKIP() << "needs a mount namespace of its own (root, or unprivileged user namespaces)";
    }
    const std::string speechd = library_path("libspeechd.so.2", "spd_open2");
    const std::string espeak = library_path("libespeak-ng.so.1", "espeak_Initialize");
    ASSERT_FALSE(speechd.empty());
    ASSERT_FALSE(espeak.empty());
    const auto lines = output_of(unshare + " sh -c 'mount --bind /dev/null " + speechd + " && mount --bind /dev/null " +
                                 espeak + " && exec " LINUX_BACKENDS_PROBE "'");
    ASSERT_TRUE(lines.has_value());
    // One notice per back end built: the probe builds each twice (alone and in Auto).
    const auto speechd_notice = StartsWith("Cannot find Speech Dispatcher. ");
    const auto espeak_notice = StartsWith("Cannot find espeak.core. ");
    EXPECT_THAT(*lines, ElementsAre(speechd_notice, espeak_notice, speechd_notice, espeak_notice,
                                    "speech_dispatcher active=0", "e_speak active=0", "auto outputs=2 first=none"));
}

}  // namespace
