/*
 * Loads libspeechd at run time and wraps its connections as SpeechdClient objects. load_speechd()
 * keeps the first library that opens, with its exports in a shared table, and SSIPClient() opens a
 * threaded connection for each Client. Requests run on the caller's thread under SuppressSigpipe,
 * while events arrive on libspeechd's thread in deliver(), which finds the callback in the
 * process-wide registry by client id. Both sides meet at the registry's mutex: speak() enters the
 * callback, and close() takes it out before the connection is released.
 */
#include <libspeechd.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "common/format.h"
#include "common/run_guarded.h"
#include "native_libs/native_library.h"
#include "speech_output/outputs/speechd_client.h"

namespace speech_output::outputs {
namespace {

constexpr const char* library_file = "libspeechd.so.2";

// libspeechd writes to its socket without guarding against SIGPIPE, which would end the whole
// program when the service has gone; while one lives, this thread's SIGPIPE is held back and
// then dropped, so the write fails with EPIPE and the call answers -1.
class SuppressSigpipe {
public:
    SuppressSigpipe() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // Remembered so that the destructor does not swallow a SIGPIPE that was waiting before
        // this object came.
        already_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    }

    ~SuppressSigpipe() {
        sigset_t pending;
        sigpending(&pending);
        if (!already_pending_ && sigismember(&pending, SIGPIPE) == 1) {
            const timespec no_wait{0, 0};
            // Takes the pending signal without waiting. It must happen before the mask is
            // restored, or the signal would be delivered at that moment.
            sigtimedwait(&pipe_, nullptr, &no_wait);
        }
        // Restores the whole earlier mask rather than unblocking SIGPIPE, so a caller that had it
        // blocked keeps it blocked and nested objects work.
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

    SuppressSigpipe(const SuppressSigpipe&) = delete;
    SuppressSigpipe& operator=(const SuppressSigpipe&) = delete;

private:
    sigset_t pipe_;
    sigset_t previous_;
    bool already_pending_ = false;
};

// The types come from the declarations in libspeechd.h; decltype does not evaluate its operand, so
// the program needs no link to the library.
struct Exports {
    decltype(&spd_open2) open2;
    decltype(&spd_close) close;
    decltype(&spd_get_client_id) get_client_id;
    decltype(&spd_set_notification_on) set_notification_on;
    decltype(&spd_say) say;
    decltype(&spd_cancel) cancel;
};

// libspeechd's callbacks carry no context but the service's id of the connection: this maps
// that id to the client that holds it and its callback.
struct Registration {
    // Only compared with a client's address, never dereferenced.
    const void* owner;
    SpeechdClient::Callback callback;
};

struct CallbackRegistry {
    std::mutex mutex;
    std::map<std::size_t, Registration> callbacks;
};

// Made once and never destroyed: libspeechd's event threads outlive the objects that exit
// destroys, and an event that comes in during exit must still find a live registry.
CallbackRegistry& registry() {
    static CallbackRegistry* const instance = new CallbackRegistry;
    return *instance;
}

CallbackType callback_type(SPDNotificationType state) {
    switch (state) {
        case SPD_EVENT_BEGIN: return CallbackType::BEGIN;
        case SPD_EVENT_END: return CallbackType::END;
        case SPD_EVENT_INDEX_MARK: return CallbackType::INDEX_MARK;
        case SPD_EVENT_CANCEL: return CallbackType::CANCEL;
        case SPD_EVENT_PAUSE: return CallbackType::PAUSE;
        case SPD_EVENT_RESUME: return CallbackType::RESUME;
    }
    // Reached only by a value outside the enumeration; SpeechDispatcher::_callback ignores
    // INDEX_MARK, so its flag stays as it is.
    return CallbackType::INDEX_MARK;
}

// Each result for a CallbackType is a bit of its own, which lets Client::enabled_ collect them in
// one number.
SPDNotification notification(CallbackType type) {
    switch (type) {
        case CallbackType::BEGIN: return SPD_BEGIN;
        case CallbackType::END: return SPD_END;
        case CallbackType::INDEX_MARK: return SPD_INDEX_MARKS;
        case CallbackType::CANCEL: return SPD_CANCEL;
        case CallbackType::PAUSE: return SPD_PAUSE;
        case CallbackType::RESUME: return SPD_RESUME;
    }
    return SPD_ALL;
}

// Runs on libspeechd's event thread.
void deliver(std::size_t, std::size_t client_id, SPDNotificationType state) {
    // The frames below are C code, which no exception may cross. The message id stays unnamed
    // because events are matched by connection, not by text.
    common::run_guarded("Speech Dispatcher event", [client_id, state] {
        CallbackRegistry& callbacks = registry();
        // Held while the callback runs, so close() waits for a running callback and none starts
        // afterwards. A callback must therefore not call speak() or close() on a client: it would
        // wait for its own lock.
        const std::lock_guard lock(callbacks.mutex);
        const auto found = callbacks.callbacks.find(client_id);
        // An event whose id has no entry, such as one after close(), is dropped.
        if (found != callbacks.callbacks.end() && found->second.callback) {
            found->second.callback(callback_type(state));
        }
    });
}

class Client : public SpeechdClient {
public:
    // Takes over `connection`, which close() releases. The hooks are set before speak() switches
    // any notification on, so the first event already finds them.
    Client(std::shared_ptr<const Exports> exports, SPDConnection* connection, std::size_t client_id)
        : exports_(std::move(exports)), connection_(connection), client_id_(client_id) {
        connection_->callback_begin = deliver;
        connection_->callback_end = deliver;
        connection_->callback_cancel = deliver;
        connection_->callback_pause = deliver;
        connection_->callback_resume = deliver;
    }

    ~Client() override { close(); }

    void speak(std::string_view text, Callback callback, std::span<const CallbackType> event_types) override {
        // Checked first, so that speaking on a closed client throws without leaving an entry in
        // the registry.
        SPDConnection* connection = open_connection();
        {
            const std::lock_guard lock(registry().mutex);
            // Entered before the text is sent, since its BEGIN event may arrive before say
            // returns. A new callback replaces the earlier one for the whole connection, including
            // texts still queued.
            registry().callbacks[client_id_] = Registration{this, std::move(callback)};
        }
        const SuppressSigpipe quiet;
        for (const CallbackType type : event_types) {
            const unsigned flag = notification(type);
            // The first speak() with BEGIN, CANCEL and END makes three calls, the next one none.
            // Each bit is set only after its own call succeeds, so a later speak() asks again for
            // just those that failed or were not reached.
            if ((enabled_ & flag) == 0) {
                if (exports_->set_notification_on(connection, notification(type)) == -1) {
                    throw SSIPCommunicationError("Speech Dispatcher refused to report its speech events");
                }
                enabled_ |= flag;
            }
        }
        // The copy supplies the closing NUL that a string_view does not promise.
        if (exports_->say(connection, SPD_TEXT, std::string(text).c_str()) == -1) {
            throw SSIPCommunicationError("Speech Dispatcher did not take the text");
        }
    }

    void cancel() override {
        SPDConnection* connection = open_connection();
        const SuppressSigpipe quiet;
        if (exports_->cancel(connection) == -1) {
            throw SSIPCommunicationError("Speech Dispatcher did not cancel the speech");
        }
    }

    void close() override {
        if (connection_ == nullptr) {
            return;
        }
        {
            // Before the connection goes: no event may reach a callback after close. Another
            // service may have given a live client the same id.
            const std::lock_guard lock(registry().mutex);
            const auto found = registry().callbacks.find(client_id_);
            if (found != registry().callbacks.end() && found->second.owner == this) {
                registry().callbacks.erase(found);
            }
        }
        // The registry's lock is already released here; libspeechd's thread may be waiting for it
        // in deliver() and must be able to finish while the connection closes.
        const SuppressSigpipe quiet;
        exports_->close(connection_);
        // Null marks the client closed: open_connection() then throws, and the destructor's
        // close() returns at once.
        connection_ = nullptr;
    }

private:
    SPDConnection* open_connection() const {
        if (connection_ == nullptr) {
            throw SSIPCommunicationError("The connection to Speech Dispatcher is closed");
        }
        return connection_;
    }

    // Shared with the Library and the other clients, so a client can still close its connection
    // after the Library object is gone.
    std::shared_ptr<const Exports> exports_;
    SPDConnection* connection_;
    std::size_t client_id_;
    unsigned enabled_ = 0;  // notifications already switched on
};

class Library : public SpeechdLibrary {
public:
    explicit Library(std::shared_ptr<const Exports> exports) : exports_(std::move(exports)) {}

    std::unique_ptr<SpeechdClient> SSIPClient(const std::string& name) const override {
        const char* address = std::getenv("SPEECHD_ADDRESS");
        // An empty SPEECHD_ADDRESS counts as unset: both give 1, any other value gives 0.
        const int autospawn = address == nullptr || *address == '\0' ? 1 : 0;
        char* reason = nullptr;
        const SuppressSigpipe quiet;
        // Threaded mode is what gives the connection the thread that delivers events.
        SPDConnection* connection =
            exports_->open2(name.c_str(), "default", "unknown", SPD_MODE_THREADED, nullptr, autospawn, &reason);
        if (connection == nullptr) {
            // Copied before the C string is freed. A reason of "refused \n" loses first the line
            // break, then the space, and becomes "refused".
            std::string text = reason != nullptr ? reason : "";
            std::free(reason);
            // Some of libspeechd's reasons end in a line break of their own.
            while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
                text.pop_back();
            }
            throw SSIPCommunicationError(text);
        }
        std::free(reason);
        const int client_id = exports_->get_client_id(connection);
        if (client_id == -1) {
            // No Client owns the connection yet, so it has to be closed by hand.
            exports_->close(connection);
            throw SSIPCommunicationError("Speech Dispatcher did not tell the connection's client id");
        }
        return std::make_unique<Client>(exports_, connection, static_cast<std::size_t>(client_id));
    }

private:
    std::shared_ptr<const Exports> exports_;
};

template <typename Function>
void resolve(void* library, const char* name, Function& function) {
    native_libs::native_library::resolve_export<SpeechdLibraryError>(library, library_file, name, function);
}

std::shared_ptr<const SpeechdLibrary> open_library() {
    std::string failure;
    void* library = native_libs::native_library::open(library_file, failure);
    if (library == nullptr) {
        throw SpeechdLibraryError(failure);
    }
    auto exports = std::make_shared<Exports>();
    try {
        resolve(library, "spd_open2", exports->open2);
        resolve(library, "spd_close", exports->close);
        resolve(library, "spd_get_client_id", exports->get_client_id);
        resolve(library, "spd_set_notification_on", exports->set_notification_on);
        resolve(library, "spd_say", exports->say);
        resolve(library, "spd_cancel", exports->cancel);
    } catch (...) {
        // All six exports are needed: when one is missing, the library is closed again and the
        // error goes on to the caller.
        native_libs::native_library::close(library);
        throw;
    }
    // Stays loaded until the process ends: its threads may outlive any one client.
    return std::make_shared<Library>(std::move(exports));
}

}  // namespace

std::shared_ptr<const SpeechdLibrary> load_speechd() {
    static std::mutex mutex;
    static std::shared_ptr<const SpeechdLibrary> loaded;
    // Held during the load, so a second thread waits and then finds `loaded` set. When
    // open_library() throws, `loaded` stays empty for the next call.
    const std::lock_guard lock(mutex);
    if (!loaded) {
        loaded = open_library();
    }
    return loaded;
}

}  // namespace speech_output::outputs
