#pragma once

#include <cstddef>
#include <cstdint>

namespace settings_files {

// A 64-bit number spread over every bit of a hash, under a key drawn once per process.
// Tables that hash numbers read from a file use it: with the number as its own hash, keys
// that are multiples of a table's bucket count all land in one bucket, and a crafted file
// could make loading quadratic; a key the file cannot know keeps that from being planned.
std::size_t mixed_hash(std::uint64_t number) noexcept;

struct MixedHash {
    std::size_t operator()(std::uint64_t number) const noexcept { return mixed_hash(number); }
};

}  // namespace settings_files
