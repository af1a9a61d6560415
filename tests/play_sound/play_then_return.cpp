// play_then_return SOUND MILLISECONDS
// Starts SOUND without waiting for it, sleeps MILLISECONDS and returns 0 from main while the
// sound starts, plays or ends: the process must then end as main said, with nothing left behind.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "play_sound/play_sound.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: play_then_return SOUND MILLISECONDS\n");
        return 2;
    }
    try {
        play_sound::play_sound(argv[1], false);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 3;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
    return 0;
}
