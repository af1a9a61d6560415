#pragma once

#include <filesystem>

// The file descriptor calls CapturedStream needs, defined per platform.
namespace test_support::descriptors {

// Opens the file for writing bytes as they are (no line-end translation); throws on failure.
int open_for_writing(const std::filesystem::path& file);
// A second descriptor for the same open file; throws on failure.
int duplicate(int descriptor);
// Points `target` at the open file of `descriptor`; throws on failure.
void duplicate_onto(int descriptor, int target);
void close(int descriptor);

}  // namespace test_support::descriptors
