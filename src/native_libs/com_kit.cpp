/*
 * Picks the COM kit in force: the one a live ScopedComKit points to, or the platform's own while
 * that pointer is null.
 */
#include "native_libs/com_kit.h"

#include <utility>

namespace native_libs {
namespace {

ComKit*& active_kit() {
    static ComKit* kit = nullptr;
    return kit;
}

}  // namespace

ComKit& com_kit() {
    if (ComKit* kit = active_kit()) {
        return *kit;
    }
    return native_com_kit();
}

ScopedComKit::ScopedComKit(ComKit& kit) : ScopedOverride(active_kit(), &kit) {}

}  // namespace native_libs
