// One start-up of the window program, stage by stage: Quenlow's own steps in
// Quenlow's order, with its resources and manifest, writing the performance
// counter after each stage to the file that QUENLOW_STAGES_FILE names, one
// number a line. The start-up timer runs it round after round and prints
// each stage's median. (The file comes in the environment: reading a command
// line would import shell32, which the program itself loads only later.)

#include <windows.h>

#include <cstdio>
#include <vector>

#include "inspect/header/LoadSequence.h"
#include "inspect/system/FileServices.h"
#include "ui/Glav.h"
#include "ui/ResourceIds.h"
#include "ui/Unit1.h"
#include "win32/Application.h"

namespace {

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

int Once() {
    std::vector<LONGLONG> marks;
    marks.push_back(Now());
    using namespace quenlow;
    InspectionState& state = ProgramInspection();
    state.LastRomDir = CurrentFolder();
    win32::Application Application(QUENLOW_ICON);
    Application.SetTitle(u"Quenlow");
    marks.push_back(Now());
    ui::TForm1 Form1(Application, state);
    marks.push_back(Now());
    ui::TMain Main(Application, state, Form1);
    marks.push_back(Now());
    Form1.MakeParts();
    marks.push_back(Now());
    ShowWindow(Application.window(), SW_SHOWNA);
    Form1.Show();
    marks.push_back(Now());
    UpdateWindow(Form1.handle());
    marks.push_back(Now());
    Main.MakeParts();
    marks.push_back(Now());

    wchar_t file[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"QUENLOW_STAGES_FILE", file, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 2;
    FILE* out = _wfopen(file, L"w");
    if (out == nullptr) return 1;
    for (LONGLONG mark : marks) std::fprintf(out, "%lld\n", mark);
    return std::fclose(out) == 0 ? 0 : 1;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return Once();
}
