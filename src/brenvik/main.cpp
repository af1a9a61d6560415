#include "brenvik/start_up.h"

// Our own entry point: wx's would turn a failed start into status 255.
int main(int argc, char** argv) {
    return brenvik::start_up(argc, argv);
}
