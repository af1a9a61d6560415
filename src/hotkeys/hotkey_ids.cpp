/*
 * Hands out hot-key identifiers from one rising counter without a lock, so calls must not overlap
 * across threads.
 */
#include "hotkeys/hotkey_ids.h"

#include "common/error.h"

namespace hotkeys {
namespace {

constexpr int last_hotkey_id = 0xBFFF;

}  // namespace

int new_hotkey_id() {
    static int last_given = 0;
    if (last_given == last_hotkey_id) {
        throw common::OSError("No hot-key identifiers are left");
    }
    return ++last_given;
}

}  // namespace hotkeys
