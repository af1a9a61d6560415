#include "native_libs/com_kit.h"

#include "common/repr.h"
#include "native_libs/com_errors.h"

namespace native_libs {
namespace {

// No COM here: nothing can be started, so every COM back end is left out.
class AbsentComKit : public ComKit {
public:
    bool is_readonly() override { return false; }
    void set_is_readonly(bool) override {}
    std::string GetGeneratePath() override { return {}; }
    std::shared_ptr<AutomationObject> EnsureDispatch(const std::string& prog_id) override {
        throw com_error("COM is not available on this system: " + common::repr(prog_id));
    }
    void forget_generated_wrappers() override {}
};

}  // namespace

ComKit& native_com_kit() {
    static AbsentComKit kit;
    return kit;
}

}  // namespace native_libs
