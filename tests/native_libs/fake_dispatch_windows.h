#pragma once

// The IDispatch scaffolding shared by the tests' in-process automation servers: an object whose
// members are found by name in a table, a class factory, and a typed description of VARIANTs
// for the servers' call logs.
#include <windows.h>

#include <oleauto.h>

#include <string>
#include <vector>

namespace native_libs_test {

// "VT_BSTR:text", "VT_BOOL:-1", "VT_I4:0": what a member received, its type included.
inline std::wstring describe(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
        return L"VT_EMPTY";
    case VT_BOOL:
        return L"VT_BOOL:" + std::to_wstring(value.boolVal);
    case VT_I4:
        return L"VT_I4:" + std::to_wstring(value.lVal);
    case VT_R8:
        return L"VT_R8:" + std::to_wstring(value.dblVal);
    case VT_BSTR:
        return L"VT_BSTR:" + std::wstring(value.bstrVal, SysStringLen(value.bstrVal));
    case VT_DISPATCH:
        return L"VT_DISPATCH";
    default:
        return L"VT_" + std::to_wstring(value.vt);
    }
}

// The arguments in call order, "|" between them: DISPPARAMS holds the last one first.
inline std::wstring describe_arguments(const DISPPARAMS& parameters) {
    std::wstring text;
    for (UINT index = parameters.cArgs; index > 0; --index) {
        text += (index == parameters.cArgs ? L"" : L"|") + describe(parameters.rgvarg[index - 1]);
    }
    return text;
}

inline void set_text(VARIANT* result, const std::wstring& text) {
    if (result != nullptr) {
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
}

inline void set_number(VARIANT* result, LONG number) {
    if (result != nullptr) {
        result->vt = VT_I4;
        result->lVal = number;
    }
}

inline void set_object(VARIANT* result, IDispatch* object) {
    if (result != nullptr) {
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
        object->AddRef();
    }
}

// IDispatch over a table of member names (DISPID = position + 1, names matched without regard
// to case), with or without type information. Starts with one reference.
class FakeDispatch : public IDispatch {
public:
    FakeDispatch(std::vector<std::wstring> names, bool gives_type_information)
        : names_(std::move(names)), gives_type_information_(gives_type_information) {}
    virtual ~FakeDispatch() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interface_id, void** out) override {
        if (IsEqualIID(interface_id, IID_IUnknown) || IsEqualIID(interface_id, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = gives_type_information_ ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID locale, ITypeInfo** information) override {
        if (!gives_type_information_) {
            *information = nullptr;
            return DISP_E_BADINDEX;
        }
        METHODDATA method{const_cast<OLECHAR*>(names_.front().c_str()), nullptr, 1, 0, CC_STDCALL, 0, DISPATCH_METHOD,
                          VT_EMPTY};
        INTERFACEDATA description{&method, 1};
        return CreateDispTypeInfo(&description, locale, information);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        HRESULT result = S_OK;
        for (UINT index = 0; index < count; ++index) {
            ids[index] = DISPID_UNKNOWN;
            for (std::size_t member = 0; member < names_.size(); ++member) {
                if (_wcsicmp(names[index], names_[member].c_str()) == 0) {
                    ids[index] = static_cast<DISPID>(member + 1);
                }
            }
            if (ids[index] == DISPID_UNKNOWN) {
                result = DISP_E_UNKNOWNNAME;
            }
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                     EXCEPINFO* exception, UINT*) override {
        if (id < 1 || static_cast<std::size_t>(id) > names_.size()) {
            return DISP_E_MEMBERNOTFOUND;
        }
        return invoke(names_[id - 1], flags, *parameters, result, exception);
    }

protected:
    virtual HRESULT invoke(const std::wstring& name, WORD flags, const DISPPARAMS& parameters, VARIANT* result,
                           EXCEPINFO* exception) = 0;

private:
    std::vector<std::wstring> names_;
    bool gives_type_information_;
    LONG references_ = 1;
};

// Makes a new Object for every activation. A static object: its references are not counted.
template <typename Object>
class FakeClassFactory : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID interface_id, void** out) override {
        if (IsEqualIID(interface_id, IID_IUnknown) || IsEqualIID(interface_id, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID interface_id, void** out) override {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        Object* object = new Object();
        const HRESULT result = object->QueryInterface(interface_id, out);
        object->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// What DllGetClassObject answers for a server of one class: the factory of Object when class_id
// is served_class.
template <class Object>
HRESULT class_object(REFCLSID served_class, REFCLSID class_id, REFIID interface_id, void** out) {
    static FakeClassFactory<Object> factory;
    if (!IsEqualCLSID(class_id, served_class)) {
        *out = nullptr;
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return factory.QueryInterface(interface_id, out);
}

}  // namespace native_libs_test
