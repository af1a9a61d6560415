/*
 * Runs a child through CreateProcessW and holds its process handle until destruction. The
 * arguments are joined into one quoted command line, which the child's C runtime splits again.
 * ended() polls the handle and kill() waits on it; both set the same flag, so a finished process
 * is not terminated again.
 */
#include <windows.h>

#include <stdexcept>

#include "common/utf_windows.h"
#include "support/child_process.h"

namespace test_support {

namespace {

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote doubled.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t character : argument) {
        if (character == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote, while the one in a\b stays single.
        text.append(character == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += character;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

}  // namespace

struct ChildProcess::Handle {
    HANDLE process = nullptr;
    bool ended = false;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments)
    : handle_(std::make_unique<Handle>()) {
    const std::wstring wide_program = common::to_wide(program);
    // The program's own path goes first, as the child expects it in argv[0].
    std::wstring command_line = quoted(wide_program);
    for (const std::string& argument : arguments) {
        command_line += L" " + quoted(common::to_wide(argument));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(wide_program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
        throw std::runtime_error("cannot start " + program + ": error " + std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    handle_->process = started.hProcess;
}

ChildProcess::~ChildProcess() {
    kill();
    CloseHandle(handle_->process);
}

unsigned long ChildProcess::id() const {
    return GetProcessId(handle_->process);
}

bool ChildProcess::ended() {
    if (!handle_->ended) {
        handle_->ended = WaitForSingleObject(handle_->process, 0) == WAIT_OBJECT_0;
    }
    return handle_->ended;
}

void ChildProcess::kill() {
    if (handle_->ended) {
        return;
    }
    TerminateProcess(handle_->process, 9);
    // Termination only starts the end of the process; the wait makes sure it is gone on return.
    WaitForSingleObject(handle_->process, INFINITE);
    handle_->ended = true;
}

}  // namespace test_support
