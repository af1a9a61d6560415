#pragma once

// One visitor made of several lambdas, for std::visit: Overloaded{[](int) {...}, [](auto&) {...}}.
namespace common {

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace common
