#pragma once

#include "common/error.h"

namespace settings_files {

// The failures of LineSettings. Each is built from a message, or from another failure
// (common::wrap_cause, std::current_exception()), whose text it then reports.
// lsError itself is never raised, only its kinds.
class lsError : public common::Error {
public:
    using Error::Error;
};

// Setting an option.
class lsSetError : public lsError {
public:
    using lsError::lsError;
};

// Reading an option (never raised).
class lsGetError : public lsError {
public:
    using lsError::lsError;
};

// Comparing stores.
class lsCompareError : public lsError {
public:
    using lsError::lsError;
};

// Saving.
class lsSaveError : public lsError {
public:
    using lsError::lsError;
};

// An illegal value.
class lsValueError : public lsError {
public:
    using lsError::lsError;
};

}  // namespace settings_files
