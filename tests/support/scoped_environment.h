#pragma once

#include <optional>
#include <string>

// For tests: sets or removes one environment variable while alive, then restores it.
namespace test_support {

class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, std::optional<std::string> value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// Sets (or with nothing, removes) a variable of this process (defined per platform).
void set_environment(const std::string& name, const std::optional<std::string>& value);

}  // namespace test_support
