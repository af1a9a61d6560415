/*
 * Gives the tests their shared tools: fixture access, expected text in the platform's line ends,
 * readable failures, and short ways to build and print values. A test usually runs an action
 * through failure_of, which turns a thrown exception into a pointer, and hands that pointer to the
 * functions that describe its types or its text. The helpers keep no state between calls, so their
 * order does not matter beyond that.
 */
#include "settings_files/test_support.h"

#include "common/utf.h"
#include "settings_files/file_text.h"
#include "settings_files/ls_errors.h"

namespace settings_files_test {

std::string fixture_path(const std::string& name) {
    return std::string(BRENVIK_SETTINGS_FIXTURES) + "/" + name;
}

std::string fixture_bytes(const std::string& name) {
    return test_support::read_bytes(fixture_path(name));
}

std::filesystem::path fuzz_corpus_folder() {
    // The conversion is explicit because a path built from a narrow string on Windows is read in
    // the ANSI code page, not as UTF-8.
    return common::path_from_utf8(BRENVIK_SETTINGS_FUZZ_CORPUS);
}

std::string native_line_end() {
    return std::string(settings_files::system_text_format().line_end);
}

std::string native_lines(const std::string& text) {
    std::string result;
    for (char c : text) {
        // With a native CR LF, "a\nb" becomes "a\r\nb". The input must use plain LF, since an
        // existing CR LF would come out as CR CR LF.
        result += c == '\n' ? native_line_end() : std::string(1, c);
    }
    return result;
}

Chain failure_chain(const std::exception_ptr& failure) {
    std::vector<std::string> chain;
    std::exception_ptr current = failure;
    // Each round rethrows the current exception to learn its type, notes the name and moves on to
    // its cause. A null cause ends the walk, so the result runs from the outermost error to the
    // innermost.
    while (current) {
        try {
            std::rethrow_exception(current);
        } catch (const settings_files::lsSetError& error) {
            chain.push_back("lsSetError");
            current = error.cause();
        } catch (const settings_files::lsSaveError& error) {
            chain.push_back("lsSaveError");
            current = error.cause();
        } catch (const settings_files::lsValueError& error) {
            chain.push_back("lsValueError");
            current = error.cause();
        } catch (const settings_files::lsError& error) {
            chain.push_back("lsError");
            current = error.cause();
        } catch (const common::TypeError& error) {
            chain.push_back("TypeError");
            current = error.cause();
        } catch (const common::ValueError& error) {
            chain.push_back("ValueError");
            current = error.cause();
        } catch (const common::AttributeError& error) {
            chain.push_back("AttributeError");
            current = error.cause();
        } catch (const common::KeyError& error) {
            chain.push_back("KeyError");
            current = error.cause();
        } catch (const common::FileNotFoundError& error) {
            chain.push_back("FileNotFoundError");
            current = error.cause();
        } catch (const common::OSError& error) {
            chain.push_back("OSError");
            current = error.cause();
        } catch (const common::Error& error) {
            chain.push_back("Error");
            current = error.cause();
        } catch (...) {
            chain.push_back("other");
            // An exception of a foreign type has no cause to follow, so the chain stops here.
            current = nullptr;
        }
    }
    return chain;
}

std::string failure_summary(const std::function<void()>& action) {
    const std::exception_ptr failure = failure_of(action);
    // Tested first because a null pointer has no types or text to describe. A failure reads like
    // "lsSaveError ValueError | " followed by its text.
    if (!failure) {
        return "no failure";
    }
    std::string summary;
    for (const std::string& kind : failure_chain(failure)) {
        summary += kind + " ";
    }
    return summary + "| " + failure_text(failure);
}

std::exception_ptr failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        // The returned pointer keeps the exception alive after this handler ends, so callers can
        // rethrow it later. Null means that the action returned normally.
        return std::current_exception();
    }
    return nullptr;
}

std::string failure_text(const std::exception_ptr& failure) {
    return common::exception_text(failure);
}

settings_files::Value list_of(std::initializer_list<settings_files::Value> items) {
    // Items of an initializer list are const and get copied, so this suits small literals rather
    // than very deep nests.
    return settings_files::Value(settings_files::List{items});
}

settings_files::Value tuple_of(std::initializer_list<settings_files::Value> items) {
    return settings_files::Value(settings_files::Tuple{items});
}

settings_files::Value map_of(std::initializer_list<settings_files::MapEntry> entries) {
    return settings_files::Value(settings_files::Map(entries));
}

std::string shown(const settings_files::Value& value) {
    // The kind goes in front so that values of different kinds stay distinct even where their
    // printed forms might agree.
    return std::string(value.kind_name()) + " " + value.repr();
}

}  // namespace settings_files_test
