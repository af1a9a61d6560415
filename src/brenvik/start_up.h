#pragma once

namespace brenvik {

// The whole program: creates the application object, the speech output and both settings
// files, leaves with the no-battery sentence on a machine without a battery, else creates
// the hidden main window and runs the event loop until quit. Returns the exit status: 0
// after quit or the no-battery exit, 1 after a one-line report on stderr when a start-up
// step fails. Nothing of the program runs after the event loop returns.
int start_up(int argc, char** argv);

}  // namespace brenvik
