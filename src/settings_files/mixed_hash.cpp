#include "settings_files/mixed_hash.h"

#include <chrono>
#include <random>

namespace settings_files {

namespace {

std::uint64_t process_key() noexcept {
    static const std::uint64_t key = [] {
        std::uint64_t drawn = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            drawn ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
        } catch (...) {
            // No random device: the clock alone still keeps the key from being known ahead.
        }
        return drawn;
    }();
    return key;
}

}  // namespace

std::size_t mixed_hash(std::uint64_t number) noexcept {
    // The finaliser of MurmurHash3: every input bit reaches every output bit.
    std::uint64_t mixed = number ^ process_key();
    mixed ^= mixed >> 33;
    mixed *= 0xff51afd7ed558ccdULL;
    mixed ^= mixed >> 33;
    mixed *= 0xc4ceb9fe1a85ec53ULL;
    mixed ^= mixed >> 33;
    return static_cast<std::size_t>(mixed);
}

}  // namespace settings_files
