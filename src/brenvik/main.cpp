#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

namespace {

class BrenvikApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

}  // namespace

// Our own entry point: wx's would turn a failed start into status 255.
int main(int argc, char** argv) {
    wxApp::SetInstance(new BrenvikApp);
    if (!wxEntryStart(argc, argv)) {
        std::fputs("Brenvik: the window toolkit could not start.\n", stderr);
        return 1;
    }
    wxEntryCleanup();
    return 0;
}
