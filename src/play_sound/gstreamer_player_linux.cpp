#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <string>

#include "common/error.h"
#include "common/logging.h"
#include "play_sound/gstreamer_pipeline_count.h"
#include "play_sound/play_sound.h"
#include "play_sound/playbin_uri.h"
#include "play_sound/system_players.h"

namespace play_sound {
namespace {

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

// Stopping first ends the pipeline's streaming threads and frees the audio device.
void stop_and_release(GstElement* pipeline) {
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
}

struct PipelineRelease {
    void operator()(GstElement* pipeline) const { stop_and_release(pipeline); }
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

// A file that opens but cannot be decoded posts an error and never reaches end-of-stream, so
// the wait takes either.
void wait_for_end(GstElement* pipeline) {
    const Bus bus(gst_element_get_bus(pipeline));
    const Message end(gst_bus_timed_pop_filtered(
        bus.get(), GST_CLOCK_TIME_NONE, static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    if (GST_MESSAGE_TYPE(end.get()) == GST_MESSAGE_ERROR) {
        throw PlaySoundError(error_text(end.get()));
    }
}

// A sound that is not waited for holds a reference of its own on its pipeline from the start
// of playback until its end-of-stream or error, seen on the bus by a synchronous handler.
struct UnwatchedPlayback {
    GstElement* pipeline;
    std::string sound;
    std::atomic_flag released{};
};

void delete_playback(gpointer playback) {
    delete static_cast<UnwatchedPlayback*>(playback);
}

void release_from_pool(GstElement* pipeline, gpointer) {
    stop_and_release(pipeline);
}

GstBusSyncReply release_at_end(GstBus*, GstMessage* message, gpointer data) {
    auto* const playback = static_cast<UnwatchedPlayback*>(data);
    if (is_end(message) && !playback->released.test_and_set()) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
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

void start_unwatched(Pipeline pipeline, const std::string& sound) {
    auto* const playback =
        new UnwatchedPlayback{static_cast<GstElement*>(gst_object_ref(pipeline.get())), sound};
    {
        const Bus bus(gst_element_get_bus(pipeline.get()));
        gst_bus_set_sync_handler(bus.get(), release_at_end, playback, delete_playback);
    }
    const GstStateChangeReturn result = gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    if (result == GST_STATE_CHANGE_ASYNC) {
        gst_object_unref(pipeline.release());  // without stopping it: the playback's reference remains
        return;
    }
    // A refused start may already have posted its error, and the handler taken the playback's
    // reference. The caller's reference keeps the playback alive while this is settled.
    if (!playback->released.test_and_set()) {
        gst_object_unref(playback->pipeline);
    }
    throw refused_start(result);
}

}  // namespace

std::size_t live_pipeline_count() {
    return live_pipelines().load();
}

void _play_sound_nix(const std::string& sound, bool block) {
    initialise_gstreamer();
    Pipeline pipeline = make_playbin(sound);
    if (!block) {
        start_unwatched(std::move(pipeline), sound);
        return;
    }
    const GstStateChangeReturn result = gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    if (result != GST_STATE_CHANGE_ASYNC) {
        throw refused_start(result);
    }
    wait_for_end(pipeline.get());
}

}  // namespace play_sound
