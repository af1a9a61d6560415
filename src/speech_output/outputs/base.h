#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "speech_output/client_library.h"

// The base of every speech and braille back end.
namespace speech_output::outputs {

// An output could not initialise, or could not output; the automatic output leaves out a back
// end whose construction throws it.
class OutputError : public common::Error {
public:
    using Error::Error;
};

// The parameter types the base declares on one export of the client library.
struct ArgTypesEntry {
    std::string_view export_name;
    std::span<const ArgType> types;
};

// A back-end class's class settings: one constexpr descriptor per class, handed to the base
// constructor (a virtual getter read there would answer the base's own values).
struct OutputSettings {
    std::string_view name = "Unnamed Output";
    std::string_view lib32 = {};  // empty: none
    std::string_view lib64 = {};  // empty: none
    std::span<const ArgTypesEntry> argtypes = {};
    bool cdll = false;  // C convention instead of standard call
    int priority = 100;  // lower is asked first
    bool system_output = false;
    // Which of speak and braille the class overrides: output() goes through those.
    bool has_speak = false;
    bool has_braille = false;
};

// Named options of the output calls; a back end ignores those it does not take.
struct Options {
    bool interrupt = false;
};

class Output {
public:
    virtual ~Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // speak, then braille, each where the class settings say it is the class's own;
    // common::RuntimeError "Output %r does not have any method defined to output" when neither is.
    virtual void output(std::string_view text, const Options& options = {});
    // Whether this output is the system's own synthesizer rather than a screen reader. Always
    // answered here; an output that chooses among others (Auto) may answer nothing.
    virtual std::optional<bool> is_system_output();

    // The base's versions do nothing.
    virtual void speak(std::string_view text, const Options& options = {});
    virtual void braille(std::string_view text, const Options& options = {});

    // Whether the screen reader or engine can take text now.
    virtual bool is_active() = 0;

    const OutputSettings& settings() const noexcept { return settings_; }
    // Set by the loading constructor only: the process is 32-bit, and the client library
    // (null when the class names none for this bitness).
    std::optional<bool> is_32bit() const noexcept { return is_32bit_; }
    const std::shared_ptr<ClientLibrary>& lib() const noexcept { return lib_; }
    // The client library, for a call through it; common::AttributeError when there is none (a
    // class without a library for this process's bitness), never a null dereference.
    ClientLibrary& library() const;

protected:
    // Loads lib32 in a 32-bit process when set, else lib64 when set (whatever the bitness),
    // with the class's convention, and declares `argtypes` on it; an entry the library does
    // not export is skipped. Load failures pass unchanged (ClientLibraryNotFoundError,
    // ClientLibraryLoadError).
    explicit Output(const OutputSettings& settings);

    // For back ends that start otherwise and load no client library.
    struct NoClientLibrary {};
    static constexpr NoClientLibrary no_client_library{};
    Output(const OutputSettings& settings, NoClientLibrary);

private:
    OutputSettings settings_;
    std::optional<bool> is_32bit_;
    std::shared_ptr<ClientLibrary> lib_;
};

}  // namespace speech_output::outputs
