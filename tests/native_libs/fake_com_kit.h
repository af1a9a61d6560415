#pragma once

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "native_libs/com.h"

// For tests: a COM kit that answers each ProgID from a script and records every call made to it.
namespace native_libs_test {

class FakeComKit : public native_libs::ComKit {
public:
    // The next EnsureDispatch of `prog_id` answers `object`, or throws `failure`. A ProgID with
    // nothing scripted fails with com_error, as an unregistered one does.
    void answer(const std::string& prog_id, std::shared_ptr<native_libs::AutomationObject> object) {
        script_[prog_id].push_back({std::move(object), nullptr});
    }
    template <typename Failure>
    void fail(const std::string& prog_id, Failure failure) {
        script_[prog_id].push_back({nullptr, std::make_exception_ptr(std::move(failure))});
    }

    bool readonly = false;
    std::vector<std::string> calls;

    bool is_readonly() override {
        calls.push_back("is_readonly");
        return readonly;
    }
    void set_is_readonly(bool value) override {
        calls.push_back(value ? "set_is_readonly true" : "set_is_readonly false");
        readonly = value;
    }
    std::string GetGeneratePath() override {
        calls.push_back("GetGeneratePath");
        return "gen_py";
    }
    std::shared_ptr<native_libs::AutomationObject> EnsureDispatch(const std::string& prog_id) override {
        calls.push_back("EnsureDispatch " + prog_id);
        auto& answers = script_[prog_id];
        if (answers.empty()) {
            throw native_libs::com_error("(-2147221005, 'Invalid class string', None, None)", -2147221005);
        }
        Answer next = answers.front();
        answers.pop_front();
        if (next.failure) {
            std::rethrow_exception(next.failure);
        }
        return next.object;
    }
    void forget_generated_wrappers() override { calls.push_back("forget_generated_wrappers"); }

private:
    struct Answer {
        std::shared_ptr<native_libs::AutomationObject> object;
        std::exception_ptr failure;
    };
    std::map<std::string, std::deque<Answer>> script_;
};

// An object with no members; enough where only its identity matters.
class BareObject : public native_libs::AutomationObject {
public:
    native_libs::ComValue call(std::string_view, const std::vector<native_libs::ComValue>&) override { return {}; }
    native_libs::ComValue get(std::string_view) override { return {}; }
    void put(std::string_view, const native_libs::ComValue&) override {}
    void put_ref(std::string_view, const native_libs::ComValue&) override {}
};

}  // namespace native_libs_test
