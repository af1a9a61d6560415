#include "settings_files/test_support.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "common/utf.h"
#include "settings_files/file_text.h"
#include "settings_files/ls_errors.h"

namespace settings_files_test {

namespace {

std::string current_test_name() {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info == nullptr ? "none" : std::string(info->test_suite_name()) + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
}

}  // namespace

TempFolder::TempFolder() {
    // Builds of several presets may run the same test at once.
    std::random_device random;
    const std::string leaf = "brenvik-settings-" + current_test_name() + "-" + std::to_string(random());
    path_ = std::filesystem::temp_directory_path() / leaf;
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::file(const std::string& name) const {
    return common::path_to_utf8(path_ / common::path_from_utf8(name));
}

std::vector<std::string> TempFolder::entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(common::path_to_utf8(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(common::path_from_utf8(path), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(common::path_from_utf8(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::string fixture_path(const std::string& name) {
    return std::string(BRENVIK_SETTINGS_FIXTURES) + "/" + name;
}

std::string fixture_bytes(const std::string& name) {
    return read_bytes(fixture_path(name));
}

std::filesystem::path fuzz_corpus_folder() {
    return common::path_from_utf8(BRENVIK_SETTINGS_FUZZ_CORPUS);
}

std::string native_line_end() {
    return std::string(settings_files::system_text_format().line_end);
}

std::string native_lines(const std::string& text) {
    std::string result;
    for (char c : text) {
        result += c == '\n' ? native_line_end() : std::string(1, c);
    }
    return result;
}

std::vector<std::string> failure_chain(const std::exception_ptr& failure) {
    std::vector<std::string> chain;
    std::exception_ptr current = failure;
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
            current = nullptr;
        }
    }
    return chain;
}

std::exception_ptr failure_of(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::string failure_text(const std::exception_ptr& failure) {
    return common::exception_text(failure);
}

settings_files::Value list_of(std::initializer_list<settings_files::Value> items) {
    return settings_files::Value(settings_files::List{items});
}

settings_files::Value tuple_of(std::initializer_list<settings_files::Value> items) {
    return settings_files::Value(settings_files::Tuple{items});
}

settings_files::Value map_of(std::initializer_list<settings_files::MapEntry> entries) {
    return settings_files::Value(settings_files::Map(entries));
}

std::string shown(const settings_files::Value& value) {
    return std::string(value.kind_name()) + " " + value.repr();
}

}  // namespace settings_files_test
