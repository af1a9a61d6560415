// A stand-in for the screen readers' client libraries, built by the tests under each library's
// file name: it exports what the back ends call of NVDA, System Access, Dolphin, PC Talker and
// ZDSR. Every one of those exports appends one line to a log, in the form the recording library
// of the unit tests uses, after the file name this copy was built as:
//   nvdaControllerClient64.dll: nvdaController_speakText(u"Battery half charged.")
//   pctkusr64.dll: PCTKPRead(b"\x82\xa0", 0, 1)
// Wide texts appear as UTF-8, bytes outside printable ASCII as \xNN, a null pointer as null.
// The log is the file named by fake_log_to, or else by the environment variable
// BRENVIK_FAKE_CLIENT_LOG, read at each call (a program under test cannot call fake_log_to).
// The running tests answer "running" unless fake_answer says otherwise.
// FAKE_EXPORT, FAKE_STDCALL, FAKE_CDECL and FAKE_FILE_NAME come from the build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "fake_client_text.h"

namespace {

struct State {
    std::string log_path;
    std::map<std::string, std::int32_t> answers;
};

State& state() {
    static State instance;
    return instance;
}

std::string wide(const char16_t* text) {
    return text == nullptr ? "null" : "u\"" + speech_output_test::fake_client_text::utf8_from(text) + "\"";
}

std::string bytes(const char* text) {
    return text == nullptr ? "null" : "b\"" + speech_output_test::fake_client_text::escaped_bytes(text) + "\"";
}

std::string number(std::int32_t value) {
    return std::to_string(value);
}

void record(const std::string& call) {
    std::string path = state().log_path;
    if (path.empty()) {
        const char* from_environment = std::getenv("BRENVIK_FAKE_CLIENT_LOG");
        path = from_environment != nullptr ? from_environment : "";
    }
    if (path.empty()) {
        return;
    }
    if (std::FILE* file = std::fopen(path.c_str(), "ab")) {
        std::fputs((FAKE_FILE_NAME ": " + call + "\n").c_str(), file);
        std::fclose(file);
    }
}

// `running` is what a running screen reader answers, so the default is "running".
std::int32_t answer(const char* export_name, std::int32_t running) {
    record(std::string(export_name) + "()");
    const auto scripted = state().answers.find(export_name);
    return scripted != state().answers.end() ? scripted->second : running;
}

}  // namespace

extern "C" {

// Starts a fresh script: later calls are logged to `path`, and every running test answers
// "running" again.
FAKE_EXPORT std::int32_t FAKE_STDCALL fake_log_to(const char* path) {
    state() = State{path, {}};
    return 0;
}

// Makes the export named `export_name` answer `value` from now on.
FAKE_EXPORT std::int32_t FAKE_STDCALL fake_answer(const char* export_name, std::int32_t value) {
    state().answers[export_name] = value;
    return 0;
}

// NVDA: 0 is running.
FAKE_EXPORT std::int32_t FAKE_STDCALL nvdaController_testIfRunning() {
    return answer("nvdaController_testIfRunning", 0);
}

FAKE_EXPORT std::int32_t FAKE_STDCALL nvdaController_speakText(const char16_t* text) {
    record("nvdaController_speakText(" + wide(text) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL nvdaController_brailleMessage(const char16_t* text) {
    record("nvdaController_brailleMessage(" + wide(text) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL nvdaController_cancelSpeech() {
    return answer("nvdaController_cancelSpeech", 0);
}

// System Access: non-zero is running.
FAKE_EXPORT std::int32_t FAKE_STDCALL SA_IsRunning() {
    return answer("SA_IsRunning", 1);
}

FAKE_EXPORT std::int32_t FAKE_STDCALL SA_SayW(const char16_t* text) {
    record("SA_SayW(" + wide(text) + ")");
    return 1;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL SA_BrlShowTextW(const char16_t* text) {
    record("SA_BrlShowTextW(" + wide(text) + ")");
    return 1;
}

// Dolphin: 1, 4 and 8 are running.
FAKE_EXPORT std::int32_t FAKE_STDCALL DolAccess_GetSystem() {
    return answer("DolAccess_GetSystem", 1);
}

FAKE_EXPORT std::int32_t FAKE_STDCALL DolAccess_Command(const char16_t* text, std::int32_t length, std::int32_t flag) {
    record("DolAccess_Command(" + wide(text) + ", " + number(length) + ", " + number(flag) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL DolAccess_Action(std::int32_t action) {
    record("DolAccess_Action(" + number(action) + ")");
    return 0;
}

// PC Talker, the one library of the C convention: non-zero is running.
FAKE_EXPORT std::int32_t FAKE_CDECL PCTKStatus() {
    return answer("PCTKStatus", 1);
}

FAKE_EXPORT std::int32_t FAKE_CDECL PCTKPRead(const char* text, std::int32_t first, std::int32_t second) {
    record("PCTKPRead(" + bytes(text) + ", " + number(first) + ", " + number(second) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_CDECL PCTKVReset() {
    return answer("PCTKVReset", 0);
}

// ZDSR: every state but 2 is running.
FAKE_EXPORT std::int32_t FAKE_STDCALL InitTTS(std::int32_t type, const char16_t* channel) {
    record("InitTTS(" + number(type) + ", " + wide(channel) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL GetSpeakState() {
    return answer("GetSpeakState", 0);
}

FAKE_EXPORT std::int32_t FAKE_STDCALL Speak(const char16_t* text, std::int32_t interrupt) {
    record("Speak(" + wide(text) + ", " + number(interrupt) + ")");
    return 0;
}

FAKE_EXPORT std::int32_t FAKE_STDCALL StopSpeak() {
    return answer("StopSpeak", 0);
}

}  // extern "C"
