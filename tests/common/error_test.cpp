/*
 * Checks that common::Error keeps its message and optional cause, and that an error wrapping
 * another failure takes over that failure's text, however long the chain. The tests build causes
 * as exception pointers without throwing, then walk back down the chain by rethrowing them. A
 * typed suite repeats the wrap and catch for each standard kind.
 */
#include "common/error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace common_test {
namespace {

using common::Error;

// A component's failure kind, declared the way components declare theirs.
class PlaySoundError : public Error {
public:
    using Error::Error;
};

// Takes the failure by value, so the pointer holds a copy of exactly the deduced type and a named
// error passed in, such as inner or middle, can still be examined afterwards.
template <typename Failure>
std::exception_ptr thrown(Failure failure) {
    return std::make_exception_ptr(std::move(failure));
}

TEST(ErrorTest, MessageAndCauseAreKept) {
    const Error plain("Key F12 is already registered to a function");
    EXPECT_STREQ(plain.what(), "Key F12 is already registered to a function");
    EXPECT_EQ(plain.message(), plain.what());
    EXPECT_FALSE(plain.cause());

    // A message given explicitly wins: what() does not mention "device busy", which is reachable
    // only through the cause.
    const Error explained("cannot play sound", thrown(std::runtime_error("device busy")));
    EXPECT_STREQ(explained.what(), "cannot play sound");
    EXPECT_EQ(common::exception_text(explained.cause()), "device busy");
}

TEST(ErrorTest, WrappedChainReportsInnermostText) {
    const Error inner = Error::wrapping(thrown(std::runtime_error("disk full")));
    const common::OSError middle(common::wrap_cause, thrown(inner));
    const PlaySoundError outer(common::wrap_cause, thrown(middle));

    EXPECT_STREQ(inner.what(), "disk full");
    EXPECT_STREQ(middle.what(), "disk full");
    EXPECT_STREQ(outer.what(), "disk full");
    EXPECT_EQ(outer.message(), "disk full");

    // Each link's cause is the failure it was built from, down to the original one.
    try {
        // An exception_ptr cannot be looked into, so each link is rethrown and caught by type. A
        // cause of another type would escape these handlers and fail the test.
        std::rethrow_exception(outer.cause());
    } catch (const common::OSError& caught_middle) {
        try {
            std::rethrow_exception(caught_middle.cause());
        } catch (const Error& caught_inner) {
            EXPECT_THROW(std::rethrow_exception(caught_inner.cause()), std::runtime_error);
        }
    }
}

TEST(ErrorTest, TextOfFailuresThatAreNotStdExceptions) {
    // An int carries no text, so it gets a fixed phrase, while a null pointer means there was no
    // failure at all. The KeyError text comes back bare, without quotes around F13.
    EXPECT_STREQ(Error::wrapping(std::make_exception_ptr(42)).what(), "unknown error");
    EXPECT_EQ(common::exception_text(nullptr), "no error");
    EXPECT_EQ(common::exception_text(thrown(common::KeyError("F13"))), "F13");
}

template <typename Kind>
class StandardKindTest : public testing::Test {};

using StandardKinds = testing::Types<common::TypeError, common::ValueError, common::KeyError,
                                     common::AttributeError, common::FileNotFoundError,
                                     common::NotImplementedError, common::ImportError, common::OSError>;
TYPED_TEST_SUITE(StandardKindTest, StandardKinds);

// Catching by reference keeps the thrown object's real type, so the dynamic_cast can tell
// TypeParam from a plain Error. The return is what keeps a passing run from reaching FAIL.
TYPED_TEST(StandardKindTest, CaughtAsErrorAndWraps) {
    try {
        throw TypeParam(common::wrap_cause, thrown(std::logic_error("bad value")));
    } catch (const Error& caught) {
        EXPECT_STREQ(caught.what(), "bad value");
        EXPECT_NE(dynamic_cast<const TypeParam*>(&caught), nullptr);
        return;
    }
    FAIL() << "not caught as common::Error";
}

}  // namespace
}  // namespace common_test
