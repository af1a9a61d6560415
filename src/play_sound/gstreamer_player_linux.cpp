#include <gst/gst.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/error.h"
#include "common/format.h"
#include "common/logging.h"
#include "play_sound/gstreamer_limits.h"
#include "play_sound/gstreamer_pipeline_count.h"
#include "play_sound/pipeline_stop_linux.h"
#include "play_sound/play_sound.h"
#include "play_sound/playbin_uri.h"
#include "play_sound/system_players.h"
#include "play_sound/unwatched_playbacks_linux.h"

namespace play_sound {
namespace {

using Clock = std::chrono::steady_clock;

const common::Logger& logger() {
    return common::get_logger("play_sound");
}

std::atomic<std::size_t>& live_pipelines() {
    static std::atomic<std::size_t> count{0};
    return count;
}

void forget_finalised_pipeline(gpointer, GObject*) {
    --live_pipelines();
}

std::mutex& limits_mutex() {
    static auto* const mutex = new std::mutex;
    return *mutex;
}

GstreamerLimits& limits_slot() {
    static auto* const limits = new GstreamerLimits;
    return *limits;
}

// The caller's reference on a waited-for pipeline, given up by stopping it within the limit.
struct PipelineRelease {
    void operator()(GstElement* pipeline) const {
        stop_and_release_within({pipeline}, current_gstreamer_limits().stop);
    }
};
using Pipeline = std::unique_ptr<GstElement, PipelineRelease>;

struct BusRelease {
    void operator()(GstBus* bus) const { gst_object_unref(bus); }
};
using Bus = std::unique_ptr<GstBus, BusRelease>;

struct MessageRelease {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
using Message = std::unique_ptr<GstMessage, MessageRelease>;

void initialise_gstreamer() {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
        const std::string reason = error != nullptr ? error->message : "unknown reason";
        g_clear_error(&error);
        throw common::ImportError("Unable to initialise GStreamer: " + reason);
    }
}

Pipeline make_playbin(const std::string& sound) {
    GstElement* const playbin = gst_element_factory_make("playbin", "playbin");
    if (playbin == nullptr) {
        throw common::ImportError("GStreamer has no \"playbin\" element");
    }
    ++live_pipelines();
    g_object_weak_ref(G_OBJECT(playbin), forget_finalised_pipeline, nullptr);
    Pipeline pipeline(playbin);
    g_object_set(playbin, "uri", playbin_uri(sound).c_str(), nullptr);
    return pipeline;
}

std::string state_change_name(GstStateChangeReturn result) {
    auto* const enum_class = static_cast<GEnumClass*>(g_type_class_ref(GST_TYPE_STATE_CHANGE_RETURN));
    const GEnumValue* const value = g_enum_get_value(enum_class, result);
    std::string name = value != nullptr ? value->value_name : std::to_string(static_cast<int>(result));
    g_type_class_unref(enum_class);
    return name;
}

PlaySoundError refused_start(GstStateChangeReturn result) {
    return PlaySoundError("playbin.set_state returned " + state_change_name(result));
}

std::string error_text(GstMessage* error_message) {
    GError* error = nullptr;
    gchar* debug_details = nullptr;
    gst_message_parse_error(error_message, &error, &debug_details);
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    g_free(debug_details);
    return text;
}

bool is_end(GstMessage* message) {
    return GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
}

long long whole_milliseconds(Clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

// The next message of these types, waiting until the deadline; nothing when it passes first.
Message next_message(GstBus* bus, GstMessageType types, Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    const GstClockTime timeout = left.count() > 0 ? static_cast<GstClockTime>(left.count()) : 0;
    return Message(gst_bus_timed_pop_filtered(bus, timeout, types));
}

// A file that opens but cannot be decoded posts an error and never reaches end-of-stream, so
// every wait takes either.
void fail_on_error(GstMessage* message) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        throw PlaySoundError(error_text(message));
    }
}

// Until the pipeline has prerolled, that is, the sound is about to be heard; a sink that never
// opens (a sound server that hangs) would keep it from ever getting there.
void wait_for_start(GstBus* bus, const std::string& sound, std::chrono::milliseconds limit) {
    const Message started = next_message(
        bus, static_cast<GstMessageType>(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_EOS | GST_MESSAGE_ERROR),
        Clock::now() + limit);
    if (!started) {
        throw PlaySoundError(common::format_printf("%s did not start playing within %lld ms", sound.c_str(),
                                                   static_cast<long long>(limit.count())));
    }
    fail_on_error(started.get());
}

std::optional<GstClockTime> known_time(gboolean answered, gint64 time) {
    return answered && time >= 0 ? std::optional<GstClockTime>(static_cast<GstClockTime>(time)) : std::nullopt;
}

std::optional<GstClockTime> sound_length(GstElement* pipeline) {
    gint64 length = -1;
    return known_time(gst_element_query_duration(pipeline, GST_FORMAT_TIME, &length), length);
}

std::optional<GstClockTime> play_position(GstElement* pipeline) {
    gint64 position = -1;
    return known_time(gst_element_query_position(pipeline, GST_FORMAT_TIME, &position), position);
}

// Until end-of-stream: at most the sound's length and the margin from its start, or, for a
// sound of no known length, for as long as it keeps moving forward.
void wait_for_end(GstElement* pipeline, GstBus* bus, const std::string& sound, std::chrono::milliseconds margin) {
    const auto types = static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR);
    const Clock::time_point started = Clock::now();
    if (const std::optional<GstClockTime> length = sound_length(pipeline)) {
        const Clock::time_point deadline = started + std::chrono::nanoseconds(*length) + margin;
        const Message end = next_message(bus, types, deadline);
        if (!end) {
            throw PlaySoundError(common::format_printf("%s did not end within %lld ms of its start", sound.c_str(),
                                                       whole_milliseconds(deadline - started)));
        }
        fail_on_error(end.get());
        return;
    }
    std::optional<GstClockTime> position = play_position(pipeline);
    for (;;) {
        const Message end = next_message(bus, types, Clock::now() + margin);
        if (end) {
            fail_on_error(end.get());
            return;
        }
        const std::optional<GstClockTime> now_at = play_position(pipeline);
        if (!now_at || (position && *now_at <= *position)) {
            throw PlaySoundError(common::format_printf("%s stopped moving forward for %lld ms before its end",
                                                       sound.c_str(), static_cast<long long>(margin.count())));
        }
        position = now_at;
    }
}

void play_and_wait(Pipeline pipeline, const std::string& sound) {
    const GstreamerLimits limits = current_gstreamer_limits();
    const GstStateChangeReturn result = gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    if (result != GST_STATE_CHANGE_ASYNC) {
        throw refused_start(result);
    }
    const Bus bus(gst_element_get_bus(pipeline.get()));
    wait_for_start(bus.get(), sound, limits.start);
    wait_for_end(pipeline.get(), bus.get(), sound, limits.end_margin);
}

// A sound that is not waited for is held among the unwatched playbacks from its start until
// its end-of-stream or error, seen on the bus by a synchronous handler.
struct UnwatchedPlayback {
    GstElement* pipeline;
    std::string sound;
    std::atomic_flag ended{};
};

void delete_playback(gpointer playback) {
    delete static_cast<UnwatchedPlayback*>(playback);
}

void release_from_pool(GstElement* pipeline, gpointer) {
    release_unwatched(pipeline);
}

GstBusSyncReply release_at_end(GstBus*, GstMessage* message, gpointer data) {
    auto* const playback = static_cast<UnwatchedPlayback*>(data);
    if (is_end(message) && !playback->ended.test_and_set()) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR && stopped_by_player(playback->pipeline)) {
            // The stop cut the stream off: what the streaming thread saw of it is no failure.
            logger().debug("Stopped %s before its end", playback->sound.c_str());
        } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
            logger().warning("Unable to play %s: %s", playback->sound.c_str(), error_text(message).c_str());
        } else {
            logger().debug("Played %s to its end", playback->sound.c_str());
        }
        // This runs on a streaming thread, which cannot stop its own pipeline.
        gst_element_call_async(playback->pipeline, release_from_pool, nullptr, nullptr);
    }
    // Nobody pops this bus, so messages are dropped rather than left to pile up; a handler that
    // drops a message owns it.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

// Once the process has begun to end, no sound starts: its streaming threads would outlive the
// stop at the end.
void refuse_at_end(const std::string& sound, bool block) {
    if (block) {
        throw PlaySoundError(sound + " was not played: the process is ending");
    }
    logger().debug("Not playing %s: the process is ending", sound.c_str());
}

void start_unwatched(Pipeline pipeline, const std::string& sound) {
    // The handler refers to the pipeline without a reference: it lives on the pipeline's bus,
    // which the pipeline outlives.
    auto* const playback = new UnwatchedPlayback{pipeline.get(), sound};
    {
        const Bus bus(gst_element_get_bus(pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), release_at_end, playback, delete_playback);
    }
    const std::optional<GstStateChangeReturn> result = start_held(pipeline.get());
    if (!result) {
        gst_object_unref(pipeline.release());  // never started: nothing to stop
        refuse_at_end(sound, false);
        return;
    }
    if (*result != GST_STATE_CHANGE_ASYNC) {
        throw refused_start(*result);
    }
    // The caller's reference goes without stopping the pipeline: the held one remains.
    gst_object_unref(pipeline.release());
}

}  // namespace

GstreamerLimits current_gstreamer_limits() {
    const std::lock_guard lock(limits_mutex());
    return limits_slot();
}

ScopedGstreamerLimits::ScopedGstreamerLimits(GstreamerLimits limits)
    : ScopedOverride(limits_slot(), limits, &limits_mutex()) {}

std::size_t live_pipeline_count() {
    return live_pipelines().load();
}

void _play_sound_nix(const std::string& sound, bool block) {
    if (process_ending()) {
        refuse_at_end(sound, block);
        return;
    }
    initialise_gstreamer();
    Pipeline pipeline = make_playbin(sound);
    if (block) {
        play_and_wait(std::move(pipeline), sound);
    } else {
        start_unwatched(std::move(pipeline), sound);
    }
}

}  // namespace play_sound
