#include <dlfcn.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "speech_output/speechd_capture.h"

namespace speech_output_test {
namespace {

using testing::_;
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
    const std::optional<std::string> output = command_output(command);
    if (!output) {
        return std::nullopt;
    }
    const std::string& text = *output;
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

// `unshare` with the options that give a mount namespace of its own here, or nothing.
std::optional<std::string> mount_namespace() {
    const std::string unshare = geteuid() == 0 ? "unshare --mount" : "unshare --map-root-user --mount";
    if (!output_of(unshare + " true 2>/dev/null").has_value()) {
        return std::nullopt;
    }
    return unshare;
}

constexpr const char* no_namespace = "needs a mount namespace of its own (root, or unprivileged user namespaces)";

// The probe runs in a mount namespace of its own in which both client libraries are empty
// files: the loader finds them and cannot load them, as on a machine where they are broken.
TEST(MissingClientsLinuxTest, EachBackEndPrintsItsNoticeAndStaysInactive) {
    const std::optional<std::string> namespaced = mount_namespace();
    if (!namespaced) {
        GTEST_SKIP() << no_namespace;
    }
    const std::string& unshare = *namespaced;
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

// eSpeak NG loads, but its voice data folder is an empty tmpfs: the engine's start fails and a
// first sentence given to it would never return. The probe speaks one under a time limit.
TEST(MissingClientsLinuxTest, ESpeakWithoutVoiceDataPrintsItsNoticeAndNothingWaitsForIt) {
    const std::optional<std::string> namespaced = mount_namespace();
    if (!namespaced) {
        GTEST_SKIP() << no_namespace;
    }
    const std::string espeak = library_path("libespeak-ng.so.1", "espeak_Initialize");
    ASSERT_FALSE(espeak.empty());
    const std::string data = std::filesystem::path(espeak).parent_path() / "espeak-ng-data";
    ASSERT_TRUE(std::filesystem::is_directory(data)) << data;
    const auto lines = output_of(*namespaced + " sh -c 'mount -t tmpfs brenvik-no-voices " + data +
                                 " && exec env -u ESPEAK_DATA_PATH timeout 20 " LINUX_BACKENDS_PROBE
                                 " \"Battery half charged.\"' 2>/dev/null");
    ASSERT_TRUE(lines.has_value()) << "the probe failed or did not end within 20 s";
    // No daemon here (SPEECHD_ADDRESS points nowhere): libspeechd's reason, then eSpeak's notice.
    const auto espeak_notice = StartsWith("Cannot find espeak.core. ");
    EXPECT_THAT(*lines, ElementsAre(_, espeak_notice, _, espeak_notice, "speech_dispatcher active=0",
                                    "e_speak active=0", "auto outputs=2 first=none", "auto spoke"));
}

}  // namespace
}  // namespace speech_output_test
