#pragma once

#include <any>
#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

namespace hotkeys {

// What a hot key calls: anything callable with no arguments. Its result comes back as a
// std::any (empty for a void result). Two actions are equal when both come from the same
// function pointer, from the same method of the same object (Action::method), or are copies
// of one action. An empty action (default, nullptr, an empty std::function, a null function
// pointer) cannot be called, and the handlers refuse it.
class Action {
public:
    Action() = default;
    Action(std::nullptr_t) {}

    // `name` is only for log lines (printable()).
    template <class Function>
        requires(!std::same_as<std::remove_cvref_t<Function>, Action> && std::invocable<Function&>)
    Action(Function function, std::string name = {});

    template <class Object, class Result>
    static Action method(Object& object, Result (Object::*member)(), std::string name = {});

    bool callable() const noexcept { return target_ != nullptr; }
    // Throws common::TypeError for an empty action.
    std::any operator()() const;
    bool operator==(const Action& other) const;
    // "<function NAME>" when named, "<function at 0xADDRESS>" otherwise.
    std::string printable() const;

    struct Target {
        explicit Target(std::string name) : name(std::move(name)) {}
        virtual ~Target() = default;
        virtual std::any call() const = 0;
        virtual bool same_as(const Target& other) const = 0;
        std::string name;
    };

private:
    explicit Action(std::shared_ptr<const Target> target) : target_(std::move(target)) {}

    std::shared_ptr<const Target> target_;
};

namespace action_detail {

template <class Result, class Call>
std::any result_of(Call&& call) {
    if constexpr (std::is_void_v<Result>) {
        std::forward<Call>(call)();
        return {};
    } else {
        return std::any(std::forward<Call>(call)());
    }
}

template <class Function>
class FunctionTarget final : public Action::Target {
public:
    FunctionTarget(Function function, std::string name) : Target(std::move(name)), function_(std::move(function)) {}
    std::any call() const override {
        return result_of<std::invoke_result_t<const Function&>>([this]() -> decltype(auto) { return function_(); });
    }
    bool same_as(const Target& other) const override {
        if constexpr (std::is_pointer_v<Function>) {
            const auto* same_kind = dynamic_cast<const FunctionTarget*>(&other);
            return same_kind != nullptr && same_kind->function_ == function_;
        } else {
            return &other == this;
        }
    }

private:
    Function function_;
};

template <class Object, class Result>
class MethodTarget final : public Action::Target {
public:
    MethodTarget(Object& object, Result (Object::*member)(), std::string name)
        : Target(std::move(name)), object_(&object), member_(member) {}
    std::any call() const override {
        return result_of<Result>([this]() -> decltype(auto) { return (object_->*member_)(); });
    }
    bool same_as(const Target& other) const override {
        const auto* same_kind = dynamic_cast<const MethodTarget*>(&other);
        return same_kind != nullptr && same_kind->object_ == object_ && same_kind->member_ == member_;
    }

private:
    Object* object_;
    Result (Object::*member_)();
};

template <class Function>
bool is_empty_callable(const Function& function) {
    if constexpr (std::is_pointer_v<Function> || std::is_member_pointer_v<Function>) {
        return function == nullptr;
    } else if constexpr (requires { typename Function::result_type; function.target_type(); }) {
        return !function;  // an empty std::function
    } else {
        return false;
    }
}

}  // namespace action_detail

template <class Function>
    requires(!std::same_as<std::remove_cvref_t<Function>, Action> && std::invocable<Function&>)
Action::Action(Function function, std::string name) {
    if (action_detail::is_empty_callable(function)) {
        return;
    }
    target_ = std::make_shared<action_detail::FunctionTarget<Function>>(std::move(function), std::move(name));
}

template <class Object, class Result>
Action Action::method(Object& object, Result (Object::*member)(), std::string name) {
    if (member == nullptr) {
        return Action();
    }
    return Action(std::make_shared<action_detail::MethodTarget<Object, Result>>(object, member, std::move(name)));
}

}  // namespace hotkeys
