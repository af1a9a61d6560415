#include "common/platform_info.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace common_test {
namespace {

// The PE optional header of this program's own image says whether it is 32- or 64-bit.
int executable_bits() {
    const auto* base = reinterpret_cast<const unsigned char*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    switch (nt->OptionalHeader.Magic) {
    case IMAGE_NT_OPTIONAL_HDR64_MAGIC:
        return 64;
    case IMAGE_NT_OPTIONAL_HDR32_MAGIC:
        return 32;
    default:
        return 0;
    }
}

TEST(PlatformInfoWindowsTest, NativeIsWindowsAtTheProgramsBitness) {
    const common::PlatformInfo native = common::native_platform();
    EXPECT_EQ(native.system, "Windows");
    EXPECT_EQ(native.bits, executable_bits());
}

}  // namespace
}  // namespace common_test
