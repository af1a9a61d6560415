// held_back_sink_queries: preloaded into a program (LD_PRELOAD), it holds back for 20 ms every
// thread that has just taken a reference to a PulseAudio sink's ring buffer, once it lets go of
// the sink's lock.
//
// That is how the sink answers a caps query: it takes its ring buffer under its own lock, lets
// the lock go, then locks the PulseAudio main loop that every sink of the process shares, which
// the last sink to close frees. A streaming thread that queries the sink while a stop closes it
// can thus lock a main loop that is gone, and the process aborts. On an idle machine the window
// lasts microseconds; here it lasts 20 ms, as it may on a busy machine that preempts the thread
// just there, so a test meets in a few runs what users meet once in thousands.
#include <dlfcn.h>
#include <gst/gst.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace {

// The lock after whose release this thread is held back.
thread_local GMutex* hold_back_after = nullptr;

template <typename Function>
Function next_definition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool is_pulse_ring_buffer(gpointer object) {
    return std::strcmp(G_OBJECT_TYPE_NAME(object), "GstPulseRingBuffer") == 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) gpointer gst_object_ref(gpointer object) {
    static const auto next = next_definition<gpointer (*)(gpointer)>("gst_object_ref");
    gpointer const referenced = next(object);
    if (object != nullptr && is_pulse_ring_buffer(object)) {
        // The caller holds the sink's lock, which keeps the ring buffer's parent in place.
        if (GstObject* const sink = GST_OBJECT_PARENT(object)) {
            hold_back_after = &sink->lock;
        }
    }
    return referenced;
}

extern "C" __attribute__((visibility("default"))) void g_mutex_unlock(GMutex* mutex) {
    static const auto next = next_definition<void (*)(GMutex*)>("g_mutex_unlock");
    next(mutex);
    if (mutex == hold_back_after) {
        hold_back_after = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
