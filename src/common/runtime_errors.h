#pragma once

#include "common/error.h"

namespace common {

// The run time's general failure and its out-of-range kind, beside the kinds of error.h.
class RuntimeError : public Error {
public:
    using Error::Error;
};
class IndexError : public Error {
public:
    using Error::Error;
};

}  // namespace common
