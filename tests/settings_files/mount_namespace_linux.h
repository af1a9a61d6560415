#pragma once

#include <string>

namespace settings_files_test {

// For tests that change mounts: moves the calling thread into a mount namespace of its own,
// where mounts made or removed stay private, and back when it goes. Programs the thread starts
// meanwhile see its mounts. Needs root (CAP_SYS_ADMIN); elsewhere it stays where it is and
// says why.
class PrivateMountNamespace {
public:
    PrivateMountNamespace();
    ~PrivateMountNamespace();
    PrivateMountNamespace(const PrivateMountNamespace&) = delete;
    PrivateMountNamespace& operator=(const PrivateMountNamespace&) = delete;

    // Why the thread could not move, for a test's skip message; empty when it did.
    const std::string& refusal() const { return refusal_; }

private:
    int original_ = -1;
    std::string refusal_;
};

}  // namespace settings_files_test
