#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "speech_output/outputs/backend_class.h"
#include "speech_output/outputs/base.h"

namespace speech_output::outputs {

// An output which automatically selects the first available output on the system.
// Builds one instance of every back end of the running system, in selection order, and keeps
// those that could be built: a back end whose construction throws OutputError, or whose client
// library cannot be loaded (logged as a warning on "speech_output"), is left out; any other
// failure ends the construction. Every call asks the back ends anew which one runs; with none
// running, the call does nothing. A back end whose running check throws counts as not running
// for that call, so one broken screen reader cannot silence the back ends after it; its first
// such failure in the life of this object is logged as a warning on "speech_output", later ones
// are not, since the check runs at every announcement.
class Auto : public Output {
public:
    static constexpr OutputSettings settings{.has_speak = true, .has_braille = true};

    Auto();
    // The back ends of `classes`, in that order.
    explicit Auto(const std::vector<BackendClass>& classes);

    // The first back end whose is_active() answers true, or null. A check that throws a
    // std::exception counts as false; anything else thrown passes through.
    Output* get_first_available_output();

    void speak(std::string_view text, const Options& options = {}) override;
    void braille(std::string_view text, const Options& options = {}) override;
    // Speech only: the chosen back end's speak, never braille.
    void output(std::string_view text, const Options& options = {}) override;
    // The running back end's answer, or nothing when none runs.
    std::optional<bool> is_system_output() override;
    // Whether any back end runs now.
    bool is_active() override;

    const std::vector<std::unique_ptr<Output>>& outputs() const noexcept { return outputs_; }

private:
    bool runs(Output& backend);

    std::vector<std::unique_ptr<Output>> outputs_;
    // The back ends whose failed running check has been logged already.
    std::set<const Output*> failed_checks_logged_;
};

}  // namespace speech_output::outputs
