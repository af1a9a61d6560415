// post_hotkey ID: posts a press of the hot key ID (WM_HOTKEY) to the hidden main window
// "Brenvik", as the system does when the user presses a registered hot key. Waits up to 20 s
// for the window. Status 0 once posted, 1 when no such window appeared, 2 for a bad ID.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const long id = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (id < 1 || id > 0xBFFF) {
        std::fputs("usage: post_hotkey ID (1 to 49151)\n", stderr);
        return 2;
    }
    for (int tries = 0; tries < 200; ++tries) {
        if (HWND window = FindWindowW(nullptr, L"Brenvik")) {
            // The modifiers and key code the system would add for shift+win+q.
            if (PostMessageW(window, WM_HOTKEY, static_cast<WPARAM>(id), MAKELPARAM(MOD_SHIFT | MOD_WIN, 'Q'))) {
                return 0;
            }
        }
        Sleep(100);
    }
    std::fputs("post_hotkey: no window \"Brenvik\"\n", stderr);
    return 1;
}
