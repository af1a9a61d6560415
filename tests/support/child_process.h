#pragma once

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A program started by a test and killed by it without warning, as a power cut or the task
// manager would end it: nothing of the program runs after kill(). Defined per platform.
class ChildProcess {
public:
    // Starts `program` (a full path) with `arguments`, the standard streams inherited. Throws
    // std::runtime_error when it cannot be started.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
    // Kills the program when it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The system's id of the process: still its own until kill() or ended() has reaped it.
    unsigned long id() const;
    // Whether the program has ended by itself (it is then reaped).
    bool ended();
    // Ends the program at once and waits until it is gone.
    void kill();

private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace test_support
