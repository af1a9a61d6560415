/*
 * Turns log calls into records and passes them through one process-wide dispatch. A Logger formats
 * its message before any lock is taken; emit then copies the record into each live LogCapture and
 * writes it to stderr if its level is high enough. Captures register and unregister themselves
 * with the dispatch and read their records under its lock, so threads may log while a capture is
 * being read.
 */
#include "common/logging.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace common {

// Where records go; one lock covers the captures and the stderr writes, so lines from
// different threads never interleave.
struct LogDispatch {
    // Also guards the records_ of each capture, which has no lock of its own.
    std::mutex mutex;
    std::vector<LogCapture*> captures;

    // Never freed: a library's thread may still log while the process ends.
    static LogDispatch& instance() {
        static auto* const dispatch = new LogDispatch;
        return *dispatch;
    }

    void emit(const LogRecord& record) {
        const std::lock_guard lock(mutex);
        // Captures are served before the level test: a debug record (10) is captured but not
        // printed, a warning (30) is both.
        for (LogCapture* capture : captures) {
            capture->records_.push_back(record);
        }
        if (record.level >= LogLevel::warning) {
            // The newline is joined on first so that the whole line goes out in one write.
            const std::string line = record.message + '\n';
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fflush(stderr);
        }
    }
};

namespace {

std::string format_or_verbatim(const char* format, std::va_list args) {
    // A logging call must not throw because of its own message.
    try {
        return vformat_printf(format, args);
    } catch (const std::exception&) {
        // The format text itself is logged, with its conversions left unexpanded.
        return format;
    }
}

}  // namespace

Logger::Logger(std::string name) : name_(std::move(name)) {}

const std::string& Logger::name() const noexcept {
    return name_;
}

void Logger::debug(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    std::string message = format_or_verbatim(format, args);
    va_end(args);
    log(LogLevel::debug, std::move(message));
}

void Logger::warning(const char* format, ...) const {
    std::va_list args;
    va_start(args, format);
    std::string message = format_or_verbatim(format, args);
    va_end(args);
    log(LogLevel::warning, std::move(message));
}

void Logger::log(LogLevel level, std::string message) const {
    LogDispatch::instance().emit(LogRecord{name_, level, std::move(message)});
}

// The loggers, like the dispatch, are never freed.
Logger& get_logger(std::string_view name) {
    static auto* const mutex = new std::mutex;
    // std::less<> lets find() take the string_view without building a std::string. Entries are
    // never removed, so the references handed out stay valid.
    static auto* const loggers = new std::map<std::string, std::unique_ptr<Logger>, std::less<>>;
    const std::lock_guard lock(*mutex);
    auto found = loggers->find(name);
    if (found == loggers->end()) {
        found = loggers->emplace(std::string(name), std::make_unique<Logger>(std::string(name))).first;
    }
    return *found->second;
}

LogCapture::LogCapture() {
    auto& dispatch = LogDispatch::instance();
    const std::lock_guard lock(dispatch.mutex);
    // The dispatch keeps a bare pointer to this object, so the destructor must take it out again.
    dispatch.captures.push_back(this);
}

LogCapture::~LogCapture() {
    auto& dispatch = LogDispatch::instance();
    const std::lock_guard lock(dispatch.mutex);
    // Waiting for the lock lets an emit in progress finish, so no thread is still adding to
    // records_ when it is destroyed.
    std::erase(dispatch.captures, this);
}

std::vector<LogRecord> LogCapture::records() const {
    const std::lock_guard lock(LogDispatch::instance().mutex);
    // The copy is made before the lock is released, so the caller's records do not change under
    // later logging.
    return records_;
}

std::vector<std::string> LogCapture::messages(LogLevel level) const {
    const std::lock_guard lock(LogDispatch::instance().mutex);
    std::vector<std::string> texts;
    for (const LogRecord& record : records_) {
        if (record.level == level) {
            texts.push_back(record.message);
        }
    }
    return texts;
}

void LogCapture::clear() {
    const std::lock_guard lock(LogDispatch::instance().mutex);
    records_.clear();
}

}  // namespace common
