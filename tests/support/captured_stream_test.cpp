#include "support/captured_stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

using test_support::CapturedStream;
using test_support::StandardStream;

struct StreamCase {
    StandardStream stream;
    std::ostream& cpp_stream;
    std::FILE* c_stream;
};

// C++ streams and C stdio alike land in the capture, in order, with their line ends as
// written; what follows the capture goes back to the real stream.
TEST(CapturedStreamTest, TakesBothRoutesAndGivesTheStreamBack) {
    const StreamCase cases[] = {
        {StandardStream::output, std::cout, stdout},
        {StandardStream::error, std::cerr, stderr},
    };
    for (const StreamCase& c : cases) {
        CapturedStream outer(c.stream);
        {
            CapturedStream capture(c.stream);
            c.cpp_stream << "one\n";
            std::fputs("two\n", c.c_stream);
            c.cpp_stream << "three\n";
            EXPECT_EQ(capture.text(), "one\ntwo\nthree\n");
            c.cpp_stream << "after\n";
            EXPECT_EQ(capture.text(), "one\ntwo\nthree\n") << "the text stays as it was when the capture stopped";
        }
        c.cpp_stream << "back\n";
        EXPECT_EQ(outer.text(), "after\nback\n") << "the inner capture restored the stream it took over";
    }
}

}  // namespace
