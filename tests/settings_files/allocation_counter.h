#pragma once

#include <cstddef>

namespace settings_files_test {

// The bytes this test program has asked of operator new since it started. The settings
// tests replace the global operator new to count them, so a test can show how much memory
// an action needed without a memory cap that would stop the whole program.
std::size_t bytes_allocated() noexcept;

}  // namespace settings_files_test
