/*
 * Calls, compares and prints an action through its target, with an answer for the empty action in
 * each case.
 */
#include "hotkeys/action.h"

#include "common/error.h"
#include "common/format.h"

namespace hotkeys {

std::any Action::operator()() const {
    if (!target_) {
        throw common::TypeError("An empty action cannot be called");
    }
    return target_->call();
}

bool Action::operator==(const Action& other) const {
    if (!target_ || !other.target_) {
        // Two empty actions are equal; an empty one never equals a filled one.
        return target_ == other.target_;
    }
    // A shared target settles it without asking same_as.
    return target_ == other.target_ || target_->same_as(*other.target_);
}

std::string Action::printable() const {
    if (!target_) {
        return "<no function>";
    }
    if (!target_->name.empty()) {
        return "<function " + target_->name + ">";
    }
    // Without a name, the target's address tells one action from another.
    return common::format_printf("<function at %p>", static_cast<const void*>(target_.get()));
}

}  // namespace hotkeys
