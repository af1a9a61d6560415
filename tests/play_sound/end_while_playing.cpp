// end_while_playing SCENARIO SOUND [FIFO]
// A process that ends while sounds it did not wait for are playing, as the end-of-process tests
// need it; every scenario returns 0 from main. Its stop limit is 1 s. The last thing it does is
// print on standard output how many of its pipelines are still there half a second after they
// should all have gone ("live pipelines: N"); a sound left playing lasts longer than that.
//   stalled   plays the never-delivering FIFO and five times SOUND, and returns 0.5 s later
//   thread    a thread starts SOUND every 0.5 ms; main returns 20 ms after its first start
//   destructor  a static object's destructor, which runs after the end began, plays SOUND
//             waiting, then not waiting, and prints what happened
//   fork      plays SOUND, then a child made by fork returns from main at once; prints
//             "child ended after N ms" when the child has ended
//   hung      a thread plays FIFO, which no writer holds open, so that the start never returns;
//             main returns 0.2 s later; prints "the end took N ms" from there to the report
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <thread>

#include "play_sound/gstreamer_limits.h"
#include "play_sound/gstreamer_pipeline_count.h"
#include "play_sound/play_sound.h"

namespace {

using namespace std::chrono_literals;

std::string sound;

std::atomic<bool>& thread_goes_on() {
    static std::atomic<bool> goes_on{true};
    return goes_on;
}

pid_t main_process() {
    static const pid_t process = getpid();
    return process;
}

std::thread*& sound_thread() {
    static std::thread* thread = nullptr;
    return thread;
}

// When main returned, for a scenario that reports how long the end took.
std::optional<std::chrono::steady_clock::time_point>& main_returned() {
    static std::optional<std::chrono::steady_clock::time_point> when;
    return when;
}

// Registered before the first sound, so it runs after the player's own stop at the end.
void report_at_end() {
    if (const auto returned = main_returned()) {
        std::printf("the end took %lld ms\n",
                    static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now() - *returned)
                                               .count()));
    }
    if (std::thread* const thread = sound_thread()) {
        thread_goes_on() = false;
        thread->join();
    }
    // A pipeline stopped just now may be held a moment longer by GStreamer's own threads (a
    // state change it had under way); one left playing lives as long as its sound. A child made
    // by fork counts its parent's pipelines, which it never had the threads of: it waits for none.
    const auto deadline = std::chrono::steady_clock::now() + (getpid() == main_process() ? 500ms : 0ms);
    while (play_sound::live_pipeline_count() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    std::printf("live pipelines: %zu\n", play_sound::live_pipeline_count());
    std::fflush(stdout);
}

std::string outcome_of(bool block) {
    try {
        play_sound::play_sound(sound, block);
        return "no failure";
    } catch (const std::exception& failure) {
        return failure.what();
    }
}

// Constructed before the first sound, so it is destroyed after the player's stop at the end.
struct PlaysWhenDestroyed {
    ~PlaysWhenDestroyed() {
        std::printf("waiting: %s\n", outcome_of(true).c_str());
        std::printf("not waiting: %s\n", outcome_of(false).c_str());
        std::fflush(stdout);
    }
};

int stalled(const std::string& fifo) {
    play_sound::play_sound(fifo, false);
    for (int count = 0; count < 5; ++count) {
        play_sound::play_sound(sound, false);
    }
    std::this_thread::sleep_for(500ms);
    return 0;
}

int thread() {
    static std::atomic<bool> first_started{false};
    sound_thread() = new std::thread([] {
        while (thread_goes_on()) {
            play_sound::play_sound(sound, false);
            first_started = true;
            std::this_thread::sleep_for(500us);
        }
    });
    // The player's stop at the end is arranged by the first sound it starts: before that, the
    // end would run this program's report first, while the thread's first sound plays on.
    while (!first_started) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    return 0;
}

int destructor() {
    static const PlaysWhenDestroyed plays;
    play_sound::play_sound(sound, false);
    return 0;
}

// The thread stays in the start until the process ends: nobody ever writes to the FIFO.
int hung(const std::string& fifo) {
    std::thread([fifo] { play_sound::play_sound(fifo, false); }).detach();
    std::this_thread::sleep_for(200ms);
    main_returned() = std::chrono::steady_clock::now();
    return 0;
}

int fork_child() {
    play_sound::play_sound(sound, false);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        return 0;
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::printf(
        "child ended after %lld ms\n",
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: end_while_playing stalled|thread|destructor|fork|hung SOUND [FIFO]\n");
        return 2;
    }
    const std::string scenario = argv[1];
    sound = argv[2];
    new play_sound::ScopedGstreamerLimits({.stop = 1000ms});  // for the life of the process
    main_process();
    std::atexit(report_at_end);
    try {
        if (scenario == "stalled" && argc == 4) {
            return stalled(argv[3]);
        }
        if (scenario == "thread") {
            return thread();
        }
        if (scenario == "destructor") {
            return destructor();
        }
        if (scenario == "fork") {
            return fork_child();
        }
        if (scenario == "hung" && argc == 4) {
            return hung(argv[3]);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 3;
    }
    std::fprintf(stderr, "no such scenario: %s\n", scenario.c_str());
    return 2;
}
