/*
 * Builds failures that carry a message and, when made from another failure, keep that one as their
 * cause and take their text from it.
 */
#include "common/error.h"

#include <utility>

namespace common {

Error::Error(std::string message) : message_(std::move(message)) {}

Error::Error(std::string message, std::exception_ptr cause)
    : message_(std::move(message)), cause_(std::move(cause)) {}

// message_ is declared before cause_, so it is initialised first and the text is read before the
// pointer is moved away.
Error::Error(WrapCause, std::exception_ptr cause)
    : message_(exception_text(cause)), cause_(std::move(cause)) {}

Error Error::wrapping(std::exception_ptr cause) {
    return Error(wrap_cause, std::move(cause));
}

const char* Error::what() const noexcept {
    return message_.c_str();
}

const std::string& Error::message() const noexcept {
    return message_;
}

const std::exception_ptr& Error::cause() const noexcept {
    return cause_;
}

std::string exception_text(const std::exception_ptr& failure) {
    if (!failure) {
        return "no error";
    }
    try {
        // An exception_ptr gives no direct access to its exception, so it is thrown again here and
        // sorted by the handlers.
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace common
