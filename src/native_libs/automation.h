#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Late-bound automation objects: members reached by name at call time, as IDispatch does.
namespace native_libs {

class AutomationObject;

// A value passed to or answered by a member. Booleans stay apart from integers, as VT_BOOL
// and VT_I4 do; texts are UTF-8; nothing stands for VT_EMPTY.
using ComValue =
    std::variant<std::monostate, bool, std::int32_t, double, std::string, std::shared_ptr<AutomationObject>>;

// Every failing member throws com_error (com_errors.h).
class AutomationObject {
public:
    virtual ~AutomationObject() = default;

    // A method, or a property that takes arguments (such as Item(i)); arguments in call order.
    virtual ComValue call(std::string_view name, const std::vector<ComValue>& arguments = {}) = 0;
    virtual ComValue get(std::string_view name) = 0;
    // Writes a value property (DISPATCH_PROPERTYPUT).
    virtual void put(std::string_view name, const ComValue& value) = 0;
    // Writes an object property by reference (DISPATCH_PROPERTYPUTREF).
    virtual void put_ref(std::string_view name, const ComValue& value) = 0;
};

// The items of a collection in its own order, read through Count and Item(index).
// An item that is no object throws common::TypeError.
std::vector<std::shared_ptr<AutomationObject>> items_of(AutomationObject& collection);

}  // namespace native_libs
