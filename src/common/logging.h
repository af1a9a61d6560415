#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/format.h"

namespace common {

enum class LogLevel { debug = 10, warning = 30 };

struct LogRecord {
    std::string logger;
    LogLevel level;
    std::string message;

    bool operator==(const LogRecord&) const = default;
};

// A named logger. With nothing else set up, warnings go to stderr as the bare message and
// a newline, and debug lines are dropped. Every record also reaches each live LogCapture.
// Safe to use from any thread.
class Logger {
public:
    explicit Logger(std::string name);
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    const std::string& name() const noexcept;

    void debug(const char* format, ...) const COMMON_PRINTF_FORMAT(2, 3);
    void warning(const char* format, ...) const COMMON_PRINTF_FORMAT(2, 3);
    void log(LogLevel level, std::string message) const;

private:
    std::string name_;
};

// The one logger of that name, made on first use; it lives as long as the program.
Logger& get_logger(std::string_view name);

// While alive, receives a copy of every record from every logger, debug included.
// Records still reach their usual destination too. Captures may overlap.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    // The messages of one level, oldest first.
    std::vector<std::string> messages(LogLevel level) const;
    void clear();

private:
    friend struct LogDispatch;
    std::vector<LogRecord> records_;
};

}  // namespace common
