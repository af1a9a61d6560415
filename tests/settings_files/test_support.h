#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "settings_files/value.h"
#include "support/file_bytes.h"
#include "support/temporary_folder.h"

// The settings tests sit in this namespace, inside an anonymous one of their own, and read the
// stores' names and the shared helpers unqualified.
namespace settings_files_test {

using namespace settings_files;
using test_support::read_bytes;
using test_support::TemporaryFolder;
using test_support::write_bytes;

using Names = std::vector<std::string>;
// The kinds along a failure and its causes, as failure_chain() answers them.
using Chain = std::vector<std::string>;

// A committed file under tests/settings_files/fixtures.
std::string fixture_path(const std::string& name);
std::string fixture_bytes(const std::string& name);
// The seed files of the fuzz targets.
std::filesystem::path fuzz_corpus_folder();

// The line end the system's settings files use.
std::string native_line_end();
// Text with LF line ends as the system writes it: LF replaced by the native line end.
std::string native_lines(const std::string& text);

// The kinds along a failure and its causes, outermost first: "Error" (the general type),
// "lsSetError", "lsSaveError", "lsValueError", "ValueError", "TypeError", ...
Chain failure_chain(const std::exception_ptr& failure);
// What the action throws, or null.
std::exception_ptr failure_of(const std::function<void()>& action);
std::string failure_text(const std::exception_ptr& failure);
// "kinds | text" of what the action throws, the kinds as failure_chain() gives them followed by
// blanks; or "no failure".
std::string failure_summary(const std::function<void()>& action);
// The message of the failure of kind Failure, or a text saying what happened instead.
template <class Failure>
std::string failure_message(const std::function<void()>& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    } catch (const std::exception& failure) {
        return std::string("other failure: ") + failure.what();
    }
    return "no failure";
}

settings_files::Value list_of(std::initializer_list<settings_files::Value> items);
settings_files::Value tuple_of(std::initializer_list<settings_files::Value> items);
settings_files::Value map_of(std::initializer_list<settings_files::MapEntry> entries);

// A value's kind and its repr(): repr() shows order and the sign of zero, and a nan equals
// itself there, so two values compare as their shown texts where == would not tell them apart.
std::string shown(const settings_files::Value& value);

}  // namespace settings_files_test
