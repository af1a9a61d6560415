// Prints what get_executable() answers for this program when the platform says macOS: the path,
// or "error: " and the failure's text. Tests copy it into folders of their own making.
#include <exception>
#include <iostream>

#include "common/runtime_errors.h"
#include "common/platform_info.h"
#include "platform_support/paths.h"

int main() {
    const common::ScopedPlatformOverride platform({"Darwin", 64});
    try {
        std::cout << platform_support::get_executable() << std::endl;
    } catch (const common::IndexError& error) {
        std::cout << "index error: " << error.what() << std::endl;
    }
    return 0;
}
