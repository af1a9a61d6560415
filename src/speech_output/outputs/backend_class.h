#pragma once

#include <memory>

#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// What the back-end set holds of one back-end class: its class settings and its constructor.
struct BackendClass {
    const OutputSettings* settings;
    std::unique_ptr<Output> (*construct)();

    int priority() const { return settings->priority; }
};

// The entry of a back end whose class publishes `settings` and constructs without arguments.
template <typename Backend>
constexpr BackendClass output_class() {
    return BackendClass{&Backend::settings, [] { return std::unique_ptr<Output>(std::make_unique<Backend>()); }};
}

}  // namespace speech_output::outputs
