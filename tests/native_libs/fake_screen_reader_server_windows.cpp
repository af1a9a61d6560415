// An in-process automation server for tests: the class registered under a screen reader's
// ProgID ("jfwapi", "gwspeak.speak") takes the members the JAWS and Window-Eyes back ends call
// and records each call with its typed arguments in its "Log" property, one line per call:
//   SayString VT_BSTR:      Battery half charged.|VT_BOOL:0
// Each activation makes a new object with a log of its own.
#include <windows.h>

#include <oleauto.h>

#include <string>

#include "native_libs/fake_dispatch_windows.h"

namespace {

using native_libs_test::describe_arguments;
using native_libs_test::set_text;

constexpr CLSID fake_screen_reader_class = {
    0x6f1b2c3d, 0x4e5f, 0x4a6b, {0x8c, 0x7d, 0x9e, 0x0f, 0x1a, 0x2b, 0x3c, 0x5a}};

class FakeScreenReader : public native_libs_test::FakeDispatch {
public:
    FakeScreenReader()
        : FakeDispatch({L"SayString", L"RunFunction", L"SpeakString", L"Silence", L"SayStringAnswer", L"Log"}, true) {
        VariantInit(&say_string_answer_);
        say_string_answer_.vt = VT_BOOL;
        say_string_answer_.boolVal = VARIANT_FALSE;
    }
    ~FakeScreenReader() override { VariantClear(&say_string_answer_); }

protected:
    HRESULT invoke(const std::wstring& name, WORD flags, const DISPPARAMS& parameters, VARIANT* result,
                   EXCEPINFO*) override {
        if (name == L"Log") {
            set_text(result, log_);
            return S_OK;
        }
        // What SayString answers from now on, written as a plain value.
        if (name == L"SayStringAnswer") {
            if ((flags & DISPATCH_PROPERTYPUT) == 0 || parameters.cArgs != 1) {
                return DISP_E_MEMBERNOTFOUND;
            }
            return VariantCopy(&say_string_answer_, &parameters.rgvarg[0]);
        }
        log_ += name + (parameters.cArgs == 0 ? L"" : L" " + describe_arguments(parameters)) + L"\n";
        if (name == L"SayString" && result != nullptr) {
            return VariantCopy(result, &say_string_answer_);
        }
        return S_OK;
    }

private:
    std::wstring log_;
    VARIANT say_string_answer_;
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID class_id, REFIID interface_id,
                                                                          void** out) {
    return native_libs_test::class_object<FakeScreenReader>(fake_screen_reader_class, class_id, interface_id, out);
}

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
