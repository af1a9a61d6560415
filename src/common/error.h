#pragma once

#include <exception>
#include <string>

namespace common {

// Selects the wrapping constructor: Error(wrap_cause, std::current_exception()).
struct WrapCause {
    explicit WrapCause() = default;
};
inline constexpr WrapCause wrap_cause{};

// The base of every failure type in the system, and its general failure type.
// A failure built from another carries it as its cause and reports the cause's text, so a
// chain of wrapped failures reports the innermost text. Derived kinds take these
// constructors with `using Error::Error;`.
class Error : public std::exception {
public:
    explicit Error(std::string message);
    Error(std::string message, std::exception_ptr cause);
    // The message is the cause's text (see exception_text).
    Error(WrapCause, std::exception_ptr cause);

    static Error wrapping(std::exception_ptr cause);

    const char* what() const noexcept override;
    const std::string& message() const noexcept;
    const std::exception_ptr& cause() const noexcept;

private:
    std::string message_;
    std::exception_ptr cause_;
};

// The text a failure reports: what() for a std::exception, "unknown error" for anything
// else thrown, "no error" for an empty pointer.
std::string exception_text(const std::exception_ptr& failure);

// The standard kinds of failure; components raise them, or kinds of their own derived from
// them, and callers catch them by kind.
class TypeError : public Error {
public:
    using Error::Error;
};
class ValueError : public Error {
public:
    using Error::Error;
};
class KeyError : public Error {
public:
    using Error::Error;
};
class AttributeError : public Error {
public:
    using Error::Error;
};
class FileNotFoundError : public Error {
public:
    using Error::Error;
};
class NotImplementedError : public Error {
public:
    using Error::Error;
};
class ImportError : public Error {
public:
    using Error::Error;
};
class OSError : public Error {
public:
    using Error::Error;
};

}  // namespace common
