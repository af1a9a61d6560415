/*
 * Chooses the running system's back ends and puts them in the order in which Auto builds and later
 * asks them.
 */
#include "speech_output/output_classes.h"

#include <algorithm>

#include "common/platform_info.h"
#include "speech_output/outputs/backend_set.h"

namespace speech_output {

std::vector<outputs::BackendClass> get_output_classes() {
    return by_priority(outputs::backend_set(common::current_platform().system));
}

std::vector<outputs::BackendClass> by_priority(std::vector<outputs::BackendClass> classes) {
    // A plain sort could swap back ends of equal priority and so change which one answers first.
    std::stable_sort(classes.begin(), classes.end(),
                     [](const outputs::BackendClass& left, const outputs::BackendClass& right) {
                         return left.priority() < right.priority();
                     });
    return classes;
}

}  // namespace speech_output
