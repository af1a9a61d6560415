#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "native_libs/automation.h"

// An automation object behind IDispatch, its members found by name at each call.
namespace native_libs {

class DispatchObject : public AutomationObject {
public:
    // Holds its own reference to `dispatch`.
    explicit DispatchObject(IDispatch* dispatch);
    ~DispatchObject() override;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    ComValue call(std::string_view name, const std::vector<ComValue>& arguments) override;
    ComValue get(std::string_view name) override;
    void put(std::string_view name, const ComValue& value) override;
    void put_ref(std::string_view name, const ComValue& value) override;

    // ComTypeError unless the object describes itself through ITypeInfo.
    void require_type_information(const std::string& prog_id);

    IDispatch* dispatch() const noexcept { return dispatch_; }

private:
    DISPID member_id(std::string_view name);
    ComValue invoke(std::string_view name, WORD flags, const std::vector<ComValue>& arguments);

    IDispatch* dispatch_;
};

// Throws com_error for a failed HRESULT, in the kit's "(hresult, 'text', None, None)" form.
[[noreturn]] void throw_com_error(HRESULT result);
void check(HRESULT result);

}  // namespace native_libs
