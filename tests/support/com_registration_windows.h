#pragma once

#include <string>

// For tests: registers a fake automation server (tests/native_libs/fake_automation_server_windows.cpp,
// tests/native_libs/fake_screen_reader_server_windows.cpp) in HKEY_CLASSES_ROOT under a ProgID
// while alive; a ProgID that was registered before gets its class back at the end.
namespace test_support {

inline constexpr const wchar_t* fake_voice_class_id = L"{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}";
// The same voice without type information.
inline constexpr const wchar_t* untyped_fake_voice_class_id = L"{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}";
// The screen reader's automation object.
inline constexpr const wchar_t* fake_screen_reader_class_id = L"{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C5A}";

class ScopedFakeServerRegistration {
public:
    // `server_path`: the fake server's DLL; `class_id`: the class it serves.
    ScopedFakeServerRegistration(const std::wstring& prog_id, const std::wstring& server_path,
                                 const wchar_t* class_id = fake_voice_class_id);
    ~ScopedFakeServerRegistration();
    ScopedFakeServerRegistration(const ScopedFakeServerRegistration&) = delete;
    ScopedFakeServerRegistration& operator=(const ScopedFakeServerRegistration&) = delete;

private:
    std::wstring prog_id_;
    std::wstring previous_class_;  // empty: the ProgID was not registered
};

// The DLL of the fake server, beside the running test program.
std::wstring fake_server_path();
// The DLL of the fake server without type information, beside it.
std::wstring untyped_fake_server_path();
// The DLL of the fake screen reader, beside it.
std::wstring fake_screen_reader_server_path();

}  // namespace test_support
