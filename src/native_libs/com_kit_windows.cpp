#include "native_libs/com_kit.h"

#include <windows.h>

#include <objbase.h>
#include <oleauto.h>

#include "common/utf_windows.h"
#include "native_libs/dispatch_object_windows.h"

namespace native_libs {
namespace {

// COM must be entered on the calling thread before anything is activated there; the program's
// one thread stays in its single-threaded apartment for the life of the process.
void enter_apartment() {
    thread_local bool entered = false;
    if (entered) {
        return;
    }
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE: the thread is already in another apartment, where COM works as well.
    if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
        throw_com_error(result);
    }
    entered = true;
}

// Activates through IDispatch and asks each object for its type information; it keeps nothing
// on disk and holds no wrapper between activations.
class WindowsComKit : public ComKit {
public:
    bool is_readonly() override { return readonly_; }
    void set_is_readonly(bool value) override { readonly_ = value; }
    std::string GetGeneratePath() override { return {}; }

    std::shared_ptr<AutomationObject> EnsureDispatch(const std::string& prog_id) override {
        enter_apartment();
        CLSID class_id{};
        check(CLSIDFromProgID(common::to_wide(prog_id).c_str(), &class_id));
        IDispatch* dispatch = nullptr;
        check(CoCreateInstance(class_id, nullptr, CLSCTX_SERVER, IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
        auto object = std::make_shared<DispatchObject>(dispatch);
        dispatch->Release();
        object->require_type_information(prog_id);
        return object;
    }

    void forget_generated_wrappers() override {}

private:
    bool readonly_ = false;
};

}  // namespace

ComKit& native_com_kit() {
    static WindowsComKit kit;
    return kit;
}

}  // namespace native_libs
