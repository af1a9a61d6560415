#pragma once

#include <memory>
#include <string>

#include "common/scoped_override.h"
#include "native_libs/automation.h"

// The COM automation kit: activates automation objects by ProgID. Its wrapper cache holds
// what it learnt of each object's interfaces; this build keeps no files for it.
namespace native_libs {

class ComKit {
public:
    virtual ~ComKit() = default;

    // True: wrappers cannot be generated into the cache until prepare_gencache clears it.
    virtual bool is_readonly() = 0;
    virtual void set_is_readonly(bool value) = 0;
    // Makes the cache's folder exist; answers it.
    virtual std::string GetGeneratePath() = 0;
    // The started object with its interface known; com_error when the ProgID cannot be
    // started, ComTypeError when the object gives no type information.
    virtual std::shared_ptr<AutomationObject> EnsureDispatch(const std::string& prog_id) = 0;
    // Drops every generated wrapper loaded into the process; the cache's root stays.
    virtual void forget_generated_wrappers() = 0;
};

// The innermost live ScopedComKit's kit, else this system's own (defined per platform; where
// there is no COM every activation fails with com_error).
ComKit& com_kit();
ComKit& native_com_kit();

// For tests: makes com_kit() answer another kit while alive. Nests like a scope.
class ScopedComKit : public common::ScopedOverride<ComKit*> {
public:
    explicit ScopedComKit(ComKit& kit);
};

}  // namespace native_libs
