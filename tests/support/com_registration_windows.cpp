/*
 * Points a ProgID at a fake in-process server for the lifetime of an object and then puts the
 * earlier class back. The constructor saves the earlier class under a backup value before
 * overwriting it, and the destructor restores from the copy it holds in memory. The path functions
 * at the end find the server DLLs in the folder of the running program.
 */
#include "support/com_registration_windows.h"

#include <windows.h>

#include <stdexcept>

namespace test_support {
namespace {

// Under this value a registration keeps the class it replaced, so a run that died half-way is
// mended by the next one.
constexpr const wchar_t* backup_value = L"BrenvikTestPreviousClass";

std::wstring read_text(const std::wstring& key, const wchar_t* value) {
    wchar_t buffer[512] = {};
    // The size is in bytes, not characters. A missing key or value reads as empty text, which the
    // callers take as "not registered".
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), value, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return {};
    }
    return buffer;
}

void write_text(const std::wstring& key, const wchar_t* value, const std::wstring& text) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS) {
        throw std::runtime_error("cannot create a registry key");
    }
    // The byte count includes the terminating null: "Apartment" has 9 characters, so 10 times 2
    // gives 20 bytes.
    RegSetValueExW(handle, value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(handle);
}

void delete_value(const std::wstring& key, const wchar_t* value) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_WRITE, &handle) == ERROR_SUCCESS) {
        RegDeleteValueW(handle, value);
        RegCloseKey(handle);
    }
}

}  // namespace

ScopedFakeServerRegistration::ScopedFakeServerRegistration(const std::wstring& prog_id, const std::wstring& server_path,
                                                           const wchar_t* class_id)
    : prog_id_(prog_id) {
    const std::wstring class_key = prog_id + L"\\CLSID";
    // The backup is read first: when it exists, an earlier run did not finish, and the class now
    // registered may be a fake one.
    previous_class_ = read_text(class_key, backup_value);
    if (previous_class_.empty()) {
        previous_class_ = read_text(class_key, nullptr);
        // A class of ours left behind by a run that died is no registration to keep.
        if (previous_class_ == fake_voice_class_id || previous_class_ == untyped_fake_voice_class_id ||
            previous_class_ == fake_screen_reader_class_id) {
            previous_class_.clear();
        }
    }
    if (!previous_class_.empty()) {
        // Written before the class is replaced below, so a run that dies in between still leaves
        // the earlier class on record.
        write_text(class_key, backup_value, previous_class_);
    }
    const std::wstring server_key = std::wstring(L"CLSID\\") + class_id + L"\\InprocServer32";
    write_text(server_key, nullptr, server_path);
    write_text(server_key, L"ThreadingModel", L"Apartment");
    write_text(class_key, nullptr, class_id);
}

ScopedFakeServerRegistration::~ScopedFakeServerRegistration() {
    const std::wstring class_key = prog_id_ + L"\\CLSID";
    // With no earlier class to restore, the whole ProgID key goes, subkeys included.
    if (previous_class_.empty()) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, prog_id_.c_str());
        return;
    }
    // The class is restored before the backup is deleted; in the other order, dying in between
    // would lose it.
    write_text(class_key, nullptr, previous_class_);
    delete_value(class_key, backup_value);
}

namespace {

std::wstring beside_the_program(const wchar_t* name) {
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    std::wstring folder(program);
    folder.resize(folder.find_last_of(L'\\') + 1);
    return folder + name;
}

}  // namespace

std::wstring fake_server_path() {
    return beside_the_program(L"fake_automation_server.dll");
}

std::wstring untyped_fake_server_path() {
    return beside_the_program(L"fake_untyped_automation_server.dll");
}

std::wstring fake_screen_reader_server_path() {
    return beside_the_program(L"fake_screen_reader_server.dll");
}

}  // namespace test_support
