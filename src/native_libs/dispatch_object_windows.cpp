/*
 * Carries member calls to a COM object through IDispatch. Each call, get or put goes through
 * invoke, which looks up the member's id by name, converts the arguments to VARIANTs, calls the
 * object and converts the result back. Failed HRESULTs become com_error through check, while an
 * exception raised by the server is reported with the details it supplied. References are counted
 * by hand: a DispatchObject holds one for its lifetime, and a VARIANT holds its own until it is
 * cleared.
 */
#include "native_libs/dispatch_object_windows.h"

#include <oleauto.h>

#include "common/format.h"
#include "common/repr.h"
#include "common/system_message.h"
#include "common/utf_windows.h"
#include "native_libs/com_errors.h"

namespace native_libs {
namespace {

std::string system_text(HRESULT result) {
    const std::string message = common::system_message(static_cast<unsigned long>(result));
    // A code without message text is shown as eight hex digits: -2147221005 would read "OLE error
    // 0x800401f3".
    if (message.empty()) {
        return common::format_printf("OLE error 0x%08lx", static_cast<unsigned long>(result));
    }
    return message;
}

std::string optional_text(BSTR text) {
    if (text == nullptr) {
        return "None";
    }
    // The length comes from the BSTR itself, so text with embedded null characters is kept whole.
    return common::repr(common::from_wide(std::wstring_view(text, SysStringLen(text))));
}

// The exception a server raised from inside a member, with its own source and description.
[[noreturn]] void throw_server_exception(HRESULT result, EXCEPINFO& exception) {
    // A server may put off filling in the fields until asked, so this must run before any of them
    // is read.
    if (exception.pfnDeferredFillIn != nullptr) {
        exception.pfnDeferredFillIn(&exception);
    }
    // A server gives its error in either scode or wCode; a zero scode means the number is in
    // wCode.
    const HRESULT code = exception.scode != 0 ? exception.scode : static_cast<HRESULT>(exception.wCode);
    const std::string details = common::format_printf(
        "(%d, %s, (%d, %s, %s, %s, %lu, %d), None)", static_cast<int>(result), common::repr(system_text(result)).c_str(),
        static_cast<int>(exception.wCode), optional_text(exception.bstrSource).c_str(),
        optional_text(exception.bstrDescription).c_str(), optional_text(exception.bstrHelpFile).c_str(),
        static_cast<unsigned long>(exception.dwHelpContext), static_cast<int>(code));
    // The caller of Invoke owns these strings, and details already holds a copy of their text.
    SysFreeString(exception.bstrSource);
    SysFreeString(exception.bstrDescription);
    SysFreeString(exception.bstrHelpFile);
    throw com_error(details, static_cast<std::int32_t>(result));
}

// Owns the VARIANTs of one call and clears them whatever happens.
class VariantList {
public:
    // VariantInit marks each entry VT_EMPTY, so the destructor can clear the whole list even when
    // a conversion throws halfway through it.
    explicit VariantList(std::size_t count) : variants_(count) {
        for (VARIANT& variant : variants_) {
            VariantInit(&variant);
        }
    }
    ~VariantList() {
        for (VARIANT& variant : variants_) {
            VariantClear(&variant);
        }
    }
    // A copy would free the same strings and release the same references a second time.
    VariantList(const VariantList&) = delete;
    VariantList& operator=(const VariantList&) = delete;

    VARIANT& operator[](std::size_t index) { return variants_[index]; }
    VARIANT* data() { return variants_.data(); }
    std::size_t size() const { return variants_.size(); }

private:
    std::vector<VARIANT> variants_;
};

// Expects an initialised, empty variant. A string is copied into it and an object gets an added
// reference, so the variant owns what it holds and VariantClear gives it back.
void to_variant(const ComValue& value, VARIANT& variant) {
    if (std::holds_alternative<std::monostate>(value)) {
        variant.vt = VT_EMPTY;
    } else if (const bool* flag = std::get_if<bool>(&value)) {
        variant.vt = VT_BOOL;
        variant.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;  // VARIANT_TRUE is -1, not 1
    } else if (const std::int32_t* number = std::get_if<std::int32_t>(&value)) {
        variant.vt = VT_I4;
        variant.lVal = *number;
    } else if (const double* real = std::get_if<double>(&value)) {
        variant.vt = VT_R8;
        variant.dblVal = *real;
    } else if (const std::string* text = std::get_if<std::string>(&value)) {
        const std::wstring wide = common::to_wide(*text);
        variant.vt = VT_BSTR;
        variant.bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
        if (variant.bstrVal == nullptr) {
            // Back to VT_EMPTY, so that clearing the list finds nothing to free in this entry.
            variant.vt = VT_EMPTY;
            throw_com_error(E_OUTOFMEMORY);
        }
    } else {
        const auto& object = std::get<std::shared_ptr<AutomationObject>>(value);
        auto* dispatch_object = dynamic_cast<DispatchObject*>(object.get());
        // A null object is allowed and travels as a null VT_DISPATCH; an object of another class
        // has no IDispatch to hand over.
        if (object && dispatch_object == nullptr) {
            throw common::TypeError("Only objects of the COM kit can be passed to a COM member");
        }
        variant.vt = VT_DISPATCH;
        variant.pdispVal = dispatch_object != nullptr ? dispatch_object->dispatch() : nullptr;
        if (variant.pdispVal != nullptr) {
            // VariantClear releases this reference; without it, clearing would drop one that
            // belongs to the DispatchObject.
            variant.pdispVal->AddRef();
        }
    }
}

// Leaves the variant's content with the caller, who still has to clear it. Strings are copied out,
// and objects come back with a reference of their own.
ComValue from_variant(VARIANT& variant) {
    switch (variant.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return std::monostate{};
    case VT_BOOL:
        return variant.boolVal != VARIANT_FALSE;
    case VT_R4:
    case VT_R8: {
        // One conversion serves both widths. The result is a plain number, so it needs no
        // VariantClear.
        VARIANT real;
        VariantInit(&real);
        check(VariantChangeType(&real, &variant, 0, VT_R8));
        return real.dblVal;
    }
    case VT_BSTR:
        return common::from_wide(std::wstring_view(variant.bstrVal, SysStringLen(variant.bstrVal)));
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        // IDispatch derives from IUnknown and both pointers share the same storage in the VARIANT,
        // so punkVal can be read for either type.
        if (variant.punkVal == nullptr) {
            return std::monostate{};
        }
        IDispatch* dispatch = nullptr;
        check(variant.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
        auto object = std::make_shared<DispatchObject>(dispatch);
        // QueryInterface handed over a reference and the new object has added its own, so the
        // first is given back here.
        dispatch->Release();
        return std::shared_ptr<AutomationObject>(std::move(object));
    }
    default: {
        // Every other number fits the kit's whole number.
        VARIANT number;
        VariantInit(&number);
        check(VariantChangeType(&number, &variant, 0, VT_I4));
        return static_cast<std::int32_t>(number.lVal);
    }
    }
}

}  // namespace

[[noreturn]] void throw_com_error(HRESULT result) {
    throw com_error(common::format_printf("(%d, %s, None, None)", static_cast<int>(result),
                                          common::repr(system_text(result)).c_str()),
                    static_cast<std::int32_t>(result));
}

// Only negative codes count as failures: S_FALSE, which is 1, passes just as S_OK does.
void check(HRESULT result) {
    if (FAILED(result)) {
        throw_com_error(result);
    }
}

// The caller keeps its own reference and must still release it. The pointer must not be null, as
// it is used at once.
DispatchObject::DispatchObject(IDispatch* dispatch) : dispatch_(dispatch) {
    dispatch_->AddRef();
}

DispatchObject::~DispatchObject() {
    dispatch_->Release();
}

void DispatchObject::require_type_information(const std::string& prog_id) {
    UINT count = 0;
    ITypeInfo* type_information = nullptr;
    // The tests run from left to right, so GetTypeInfo is asked only after a count above zero.
    if (FAILED(dispatch_->GetTypeInfoCount(&count)) || count == 0 ||
        FAILED(dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, &type_information)) || type_information == nullptr) {
        throw ComTypeError("The COM object " + common::repr(prog_id) + " gives no type information");
    }
    // Only its existence mattered, so the reference is given back at once.
    type_information->Release();
}

DISPID DispatchObject::member_id(std::string_view name) {
    std::wstring wide_name = common::to_wide(name);
    // GetIDsOfNames takes pointers to writable text, which is why the name is held in a local
    // string that is not const.
    LPOLESTR names[] = {wide_name.data()};
    DISPID id = DISPID_UNKNOWN;
    check(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    return id;
}

ComValue DispatchObject::invoke(std::string_view name, WORD flags, const std::vector<ComValue>& arguments) {
    // Looked up first, so an unknown name fails before any argument is converted.
    const DISPID id = member_id(name);
    VariantList variants(arguments.size());
    // IDispatch takes its arguments last first.
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        // For arguments a, b, c the list becomes c, b, a: index 0 reads arguments[2] and index 2
        // reads arguments[0].
        to_variant(arguments[arguments.size() - 1 - index], variants[index]);
    }
    DISPPARAMS parameters{variants.data(), nullptr, static_cast<UINT>(variants.size()), 0};
    DISPID put_id = DISPID_PROPERTYPUT;
    const bool is_put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    if (is_put) {
        // A property write names its value as the one named argument.
        parameters.rgdispidNamedArgs = &put_id;
        parameters.cNamedArgs = 1;
    }
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO exception{};
    UINT argument_error = 0;
    // A property write has no result, so null is passed in its place; result then stays VT_EMPTY
    // and comes back as monostate.
    const HRESULT outcome = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &parameters,
                                              is_put ? nullptr : &result, &exception, &argument_error);
    // This must come before check, which would throw without the server's details and leave their
    // strings unfreed.
    if (outcome == DISP_E_EXCEPTION) {
        throw_server_exception(outcome, exception);
    }
    check(outcome);
    ComValue value;
    try {
        value = from_variant(result);
    } catch (...) {
        // The conversion can throw, and the string or reference in result has to be given back on
        // that path too.
        VariantClear(&result);
        throw;
    }
    VariantClear(&result);
    return value;
}

ComValue DispatchObject::call(std::string_view name, const std::vector<ComValue>& arguments) {
    // With both flags set, a property that takes arguments can be read by the same route as a
    // method.
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, arguments);
}

ComValue DispatchObject::get(std::string_view name) {
    return invoke(name, DISPATCH_PROPERTYGET, {});
}

void DispatchObject::put(std::string_view name, const ComValue& value) {
    invoke(name, DISPATCH_PROPERTYPUT, {value});
}

void DispatchObject::put_ref(std::string_view name, const ComValue& value) {
    invoke(name, DISPATCH_PROPERTYPUTREF, {value});
}

}  // namespace native_libs
