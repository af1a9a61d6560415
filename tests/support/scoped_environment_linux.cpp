/*
 * Sets a variable with setenv, whose last argument lets it replace an existing value, or removes
 * it with unsetenv.
 */
#include <cstdlib>

#include "support/scoped_environment.h"

namespace test_support {

void set_environment(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace test_support
