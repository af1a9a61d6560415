#include "common/run_guarded.h"

#include <cstdio>
#include <exception>
#include <string>

#include "common/error.h"

namespace common {
namespace {

void report_failure(std::string_view context, const std::exception_ptr& failure) noexcept {
    try {
        const std::string line = "Error in " + std::string(context) + ": " + exception_text(failure) + '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    } catch (...) {
        // Out of memory while building the line: write it bit by bit, without the text.
        std::fputs("Error in ", stderr);
        std::fwrite(context.data(), 1, context.size(), stderr);
        std::fputs(": unknown error\n", stderr);
    }
    std::fflush(stderr);
}

}  // namespace

bool run_guarded(std::string_view context, const std::function<void()>& action) noexcept {
    try {
        action();
        return true;
    } catch (...) {
        report_failure(context, std::current_exception());
        return false;
    }
}

}  // namespace common
