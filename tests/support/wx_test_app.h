#pragma once

#include <chrono>
#include <functional>

// wx for the test program: an application object and the GUI, started once, with wx's log
// sent to stderr. Needs a display.
void start_wx();

// Runs the event loop until every call queued so far (CallAfter) has run.
void run_queued_calls();

// Runs the event loop until `done` holds or `timeout` has passed; returns whether it held.
bool run_event_loop_until(const std::function<bool()>& done, std::chrono::milliseconds timeout);
