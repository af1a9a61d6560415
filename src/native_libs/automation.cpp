/*
 * Copies a late-bound collection into a vector, reading Count once and then Item for each index
 * from 0 to Count - 1; a Count of zero or less gives an empty vector.
 */
#include "native_libs/automation.h"

#include "common/error.h"

namespace native_libs {

std::vector<std::shared_ptr<AutomationObject>> items_of(AutomationObject& collection) {
    const ComValue count = collection.get("Count");
    if (!std::holds_alternative<std::int32_t>(count)) {
        throw common::TypeError("A collection's Count must be a whole number");
    }
    std::vector<std::shared_ptr<AutomationObject>> items;
    for (std::int32_t index = 0; index < std::get<std::int32_t>(count); ++index) {
        ComValue item = collection.call("Item", {index});
        auto* object = std::get_if<std::shared_ptr<AutomationObject>>(&item);
        // A null object pointer is refused too, so callers get no null entries.
        if (object == nullptr || !*object) {
            throw common::TypeError("A collection's Item must be an object");
        }
        items.push_back(std::move(*object));
    }
    return items;
}

}  // namespace native_libs
