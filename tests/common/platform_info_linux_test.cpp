#include "common/platform_info.h"

#include <gtest/gtest.h>

#include <fstream>

namespace common_test {
namespace {

// The ELF class byte of this program's own file says whether it is 32- or 64-bit.
int executable_bits() {
    std::ifstream self("/proc/self/exe", std::ios::binary);
    char header[5] = {};
    self.read(header, sizeof header);
    return header[4] == 2 ? 64 : header[4] == 1 ? 32 : 0;
}

TEST(PlatformInfoLinuxTest, NativeIsLinuxAtTheProgramsBitness) {
    const common::PlatformInfo native = common::native_platform();
    EXPECT_EQ(native.system, "Linux");
    EXPECT_EQ(native.bits, executable_bits());
}

}  // namespace
}  // namespace common_test
