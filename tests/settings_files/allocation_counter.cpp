#include "settings_files/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocated{0};

}  // namespace

namespace settings_files_test {

std::size_t bytes_allocated() noexcept {
    return allocated.load(std::memory_order_relaxed);
}

}  // namespace settings_files_test

// Array and nothrow forms reach these through the run time; aligned forms keep their own.
void* operator new(std::size_t size) {
    allocated.fetch_add(size, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
