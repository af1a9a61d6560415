/*
 * Checks that current_platform answers the native platform until a ScopedPlatformOverride replaces
 * it, and that overrides unwind in order as their scopes end.
 */
#include "common/platform_info.h"

#include <gtest/gtest.h>

namespace common_test {
namespace {

using common::PlatformInfo;
using common::ScopedPlatformOverride;

TEST(PlatformInfoTest, CurrentIsNativeWithoutOverride) {
    EXPECT_EQ(common::current_platform(), common::native_platform());
}

TEST(PlatformInfoTest, OverridesNestAndRestore) {
    const PlatformInfo native = common::native_platform();
    {
        const ScopedPlatformOverride windows({"Windows", 32});
        EXPECT_EQ(common::current_platform(), (PlatformInfo{"Windows", 32}));
        {
            const ScopedPlatformOverride darwin({"Darwin", 64});
            EXPECT_EQ(common::current_platform(), (PlatformInfo{"Darwin", 64}));
        }
        // Ending the inner override brings back the outer one, not the native platform, so each
        // override has to restore what it found.
        EXPECT_EQ(common::current_platform(), (PlatformInfo{"Windows", 32}));
    }
    EXPECT_EQ(common::current_platform(), native);
    // Asked again after the overrides, native_platform must give the same answer as before them.
    EXPECT_EQ(common::native_platform(), native);
}

}  // namespace
}  // namespace common_test
