// rand_s draws from the system's random source (RtlGenRandom), unlike rand.
#define _CRT_RAND_S
#include <cstdlib>

#include "common/error.h"
#include "settings_files/pending_names.h"

namespace settings_files {

std::uint64_t unpredictable_number() {
    unsigned int high = 0;
    unsigned int low = 0;
    if (rand_s(&high) != 0 || rand_s(&low) != 0) {
        throw common::OSError("The system's random source failed");
    }
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace settings_files
