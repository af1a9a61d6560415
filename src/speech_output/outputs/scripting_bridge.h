#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/scoped_override.h"

// The scripting bridge through which VoiceOver is driven: it addresses a scriptable macOS
// application by name and sends it commands (defined per platform).
namespace speech_output::outputs {

// The bridge cannot be had on this system.
class ScriptingBridgeImportError : public common::ImportError {
public:
    using ImportError::ImportError;
};

// A command sent through the bridge failed: the application could not be reached, refused the
// command, or gave an answer that means nothing.
class ScriptingCommandError : public common::OSError {
public:
    using OSError::OSError;
};

// One scriptable application.
class ApplicationHandle {
public:
    virtual ~ApplicationHandle() = default;

    // Whether the application runs now; asking does not start it. ScriptingCommandError.
    virtual bool isrunning() = 0;
    // The application's `output` command with `text` as its one argument. ScriptingCommandError.
    virtual void output(std::string_view text) = 0;
};

class ScriptingBridge {
public:
    virtual ~ScriptingBridge() = default;

    // The handle of the application called `name`.
    virtual std::unique_ptr<ApplicationHandle> app(const std::string& name) = 0;
};

using ScriptingBridgeLoader = std::function<std::shared_ptr<ScriptingBridge>()>;

// Loads the bridge: through the innermost live ScopedScriptingBridge's loader, else this
// system's own. ScriptingBridgeImportError, or whatever the scoped loader throws.
std::shared_ptr<ScriptingBridge> load_scripting_bridge();
std::shared_ptr<ScriptingBridge> load_native_scripting_bridge();

// For tests: makes load_scripting_bridge() call `loader` while alive. Nests like a scope.
class ScopedScriptingBridge : public common::ScopedOverride<ScriptingBridgeLoader> {
public:
    explicit ScopedScriptingBridge(ScriptingBridgeLoader loader);
};

}  // namespace speech_output::outputs
