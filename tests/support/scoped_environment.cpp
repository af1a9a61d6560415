/*
 * Reads the variable's present value before setting the new one, and puts that state back on
 * destruction, removal included.
 */
#include "support/scoped_environment.h"

#include "platform_support/environment.h"

namespace test_support {

ScopedEnvironment::ScopedEnvironment(std::string name, std::optional<std::string> value)
    : name_(std::move(name)), previous_(platform_support::environment_variable(name_)) {
    set_environment(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    set_environment(name_, previous_);
}

}  // namespace test_support
