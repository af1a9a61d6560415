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

ScopedComKit::ScopedComKit(ComKit& kit) : previous_(std::exchange(active_kit(), &kit)) {}

ScopedComKit::~ScopedComKit() {
    active_kit() = previous_;
}

}  // namespace native_libs
