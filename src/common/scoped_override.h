#pragma once

#include <mutex>
#include <utility>

namespace common {

// For tests: gives a process-wide seam (the slot holding what the code uses now) another value
// while alive, and puts the value before it back at the end. Overrides nest; they must end in
// the reverse order of their start, as scoped objects do. A slot that other threads read is
// changed under its mutex.
template <class T>
class ScopedOverride {
public:
    ScopedOverride(T& slot, T value, std::mutex* guard = nullptr) : slot_(slot), guard_(guard) {
        const std::unique_lock<std::mutex> lock = locked();
        previous_ = std::exchange(slot_, std::move(value));
    }
    ~ScopedOverride() {
        const std::unique_lock<std::mutex> lock = locked();
        slot_ = std::move(previous_);
    }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    std::unique_lock<std::mutex> locked() const {
        return guard_ != nullptr ? std::unique_lock<std::mutex>(*guard_) : std::unique_lock<std::mutex>();
    }

    T& slot_;
    std::mutex* guard_;
    T previous_{};
};

}  // namespace common
