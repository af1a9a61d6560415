// An in-process automation server for tests: the class registered under a test ProgID acts as
// a SAPI 5 voice and records, in its "Log" property, every call that changes something.
// When BRENVIK_FAKE_VOICE_LOG names a file, each spoken text is also appended there as one
// UTF-8 line, so that a test outside the speaking process (a whole program run) can hear it.
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

#include "native_libs/fake_dispatch_windows.h"

namespace {

using native_libs_test::FakeDispatch;
using native_libs_test::set_number;
using native_libs_test::set_object;
using native_libs_test::set_text;

// The build makes two servers from this file: the voice, and a voice that describes nothing of
// itself (FAKE_TYPE_INFORMATION 0), as some engines' objects do. Each has a class of its own,
// {6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C<FAKE_CLASS_TAIL>}, so that both can be registered at once.
constexpr bool gives_type_information = FAKE_TYPE_INFORMATION;
constexpr CLSID fake_voice_class = {0x6f1b2c3d, 0x4e5f, 0x4a6b, {0x8c, 0x7d, 0x9e, 0x0f, 0x1a, 0x2b, 0x3c, FAKE_CLASS_TAIL}};

std::wstring& call_log() {
    static std::wstring log;
    return log;
}

void record(const std::wstring& line) {
    call_log() += line + L"\n";
}

// Opened, appended and closed on every call: the reader polls the file while the program runs,
// and a program that is killed must not leave a line unwritten behind.
void append_to_voice_log(const std::wstring& text) {
    wchar_t path[MAX_PATH * 2] = {};
    const DWORD length = GetEnvironmentVariableW(L"BRENVIK_FAKE_VOICE_LOG", path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) {
        return;
    }
    std::string line;
    if (!text.empty()) {
        const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
        line.resize(static_cast<std::size_t>(size));
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), line.data(), size, nullptr,
                            nullptr);
    }
    line += '\n';
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

class FakeToken : public FakeDispatch {
public:
    explicit FakeToken(std::wstring description)
        : FakeDispatch({L"GetDescription"}, gives_type_information), description_(std::move(description)) {}
    const std::wstring& description() const { return description_; }

protected:
    HRESULT invoke(const std::wstring&, WORD, const DISPPARAMS&, VARIANT* result, EXCEPINFO*) override {
        set_text(result, description_);
        return S_OK;
    }

private:
    std::wstring description_;
};

class FakeTokens : public FakeDispatch {
public:
    explicit FakeTokens(std::vector<FakeToken*> tokens)
        : FakeDispatch({L"Count", L"Item"}, gives_type_information), tokens_(std::move(tokens)) {
        for (FakeToken* token : tokens_) {
            token->AddRef();
        }
    }
    ~FakeTokens() override {
        for (FakeToken* token : tokens_) {
            token->Release();
        }
    }

protected:
    HRESULT invoke(const std::wstring& name, WORD, const DISPPARAMS& parameters, VARIANT* result, EXCEPINFO*) override {
        if (name == L"Count") {
            set_number(result, static_cast<LONG>(tokens_.size()));
            return S_OK;
        }
        if (parameters.cArgs != 1 || parameters.rgvarg[0].vt != VT_I4 || parameters.rgvarg[0].lVal < 0 ||
            static_cast<std::size_t>(parameters.rgvarg[0].lVal) >= tokens_.size()) {
            return DISP_E_BADINDEX;
        }
        set_object(result, tokens_[parameters.rgvarg[0].lVal]);
        return S_OK;
    }

private:
    std::vector<FakeToken*> tokens_;
};

class FakeVoice : public FakeDispatch {
public:
    FakeVoice()
        : FakeDispatch({L"Speak", L"GetVoices", L"Voice", L"AudioOutput", L"Rate", L"Volume", L"Describe", L"Fail",
                        L"Log"},
                       gives_type_information),
          voices_{new FakeToken(L"Fake Voice Anna"), new FakeToken(L"Fake Voice Ben")},
          voice_(voices_.front()),
          audio_(new FakeToken(L"Fake Audio")) {
        voice_->AddRef();
    }
    ~FakeVoice() override {
        for (FakeToken* token : voices_) {
            token->Release();
        }
        voice_->Release();
        audio_->Release();
    }

protected:
    HRESULT invoke(const std::wstring& name, WORD flags, const DISPPARAMS& parameters, VARIANT* result,
                   EXCEPINFO* exception) override {
        const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
        const bool put_ref = (flags & DISPATCH_PROPERTYPUTREF) != 0;
        if (name == L"Speak") {
            if (parameters.cArgs != 2 || parameters.rgvarg[1].vt != VT_BSTR || parameters.rgvarg[0].vt != VT_I4) {
                return DISP_E_TYPEMISMATCH;
            }
            const std::wstring text(parameters.rgvarg[1].bstrVal, SysStringLen(parameters.rgvarg[1].bstrVal));
            record(L"Speak " + text + L" " + std::to_wstring(parameters.rgvarg[0].lVal));
            // An empty text only silences the voice: nothing is spoken.
            if (!text.empty()) {
                append_to_voice_log(text);
            }
            set_number(result, 1);
            return S_OK;
        }
        if (name == L"GetVoices") {
            FakeTokens* tokens = new FakeTokens(voices_);
            set_object(result, tokens);
            tokens->Release();
            return S_OK;
        }
        if (name == L"Voice" || name == L"AudioOutput") {
            FakeToken*& current = name == L"Voice" ? voice_ : audio_;
            if (put) {
                return DISP_E_MEMBERNOTFOUND;  // an object property takes a reference
            }
            if (put_ref) {
                IDispatch* given = parameters.rgvarg[0].vt == VT_DISPATCH ? parameters.rgvarg[0].pdispVal : nullptr;
                if (given == nullptr || parameters.cNamedArgs != 1 || parameters.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) {
                    return DISP_E_TYPEMISMATCH;
                }
                // Only tokens of this server are ever handed back here.
                auto* token = static_cast<FakeToken*>(given);
                token->AddRef();
                current->Release();
                current = token;
                record(L"putref " + name + L" " + token->description());
                return S_OK;
            }
            set_object(result, current);
            return S_OK;
        }
        if (name == L"Rate" || name == L"Volume") {
            LONG& value = name == L"Rate" ? rate_ : volume_;
            if (put_ref) {
                return DISP_E_MEMBERNOTFOUND;
            }
            if (put) {
                if (parameters.cArgs != 1 || parameters.rgvarg[0].vt != VT_I4) {
                    return DISP_E_TYPEMISMATCH;
                }
                value = parameters.rgvarg[0].lVal;
                record(L"put " + name + L" " + std::to_wstring(value));
                return S_OK;
            }
            set_number(result, value);
            return S_OK;
        }
        if (name == L"Describe") {
            set_text(result, native_libs_test::describe_arguments(parameters));
            return S_OK;
        }
        if (name == L"Fail") {
            *exception = EXCEPINFO{};
            exception->bstrSource = SysAllocString(L"FakeVoice");
            exception->bstrDescription = SysAllocString(L"Asked to fail");
            exception->scode = E_FAIL;
            return DISP_E_EXCEPTION;
        }
        set_text(result, call_log());
        return S_OK;
    }

private:
    std::vector<FakeToken*> voices_;
    FakeToken* voice_;
    FakeToken* audio_;
    LONG rate_ = 0;
    LONG volume_ = 100;
};

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllGetClassObject(REFCLSID class_id, REFIID interface_id,
                                                                          void** out) {
    return native_libs_test::class_object<FakeVoice>(fake_voice_class, class_id, interface_id, out);
}

// Stays loaded: the call log lives here.
extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE DllCanUnloadNow() {
    return S_FALSE;
}
