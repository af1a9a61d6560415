#pragma once

#include <sys/types.h>

#include <chrono>

// What a test can tell about a process it knows by id (Linux).
namespace test_support {

// Whether `id` is a child of this process that has not been reaped, running or ended. Asking
// reaps nothing.
bool is_unreaped_child(pid_t id);

// Whether the process `id` ends within `timeout`. A zombie counts as ended: only its parent,
// which need not be this process, can reap it.
bool ends_within(pid_t id, std::chrono::milliseconds timeout);

}  // namespace test_support
