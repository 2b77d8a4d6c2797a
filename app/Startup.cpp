#include "app/Startup.h"

#include "app/ResourceIds.h"
#include "inspect/FileServices.h"
#include "inspect/InspectError.h"
#include "inspect/LoadSequence.h"
#include "win32/Application.h"
#include "win32/WideText.h"

namespace quenlow {

int RunQuenlow(const std::function<void(ui::TForm1&, ui::TMain&)>& beforeLoop) {
    InspectionState& state = ProgramInspection();
    try {
        state.LastRomDir = CurrentFolder();
        win32::Application Application(QUENLOW_ICON);
        Application.SetTitle(u"Quenlow");
        ui::TForm1 Form1(Application, state);
        ui::TMain Main(Application, state, Form1);
        if (beforeLoop) beforeLoop(Form1, Main);
        Application.Run();
        return 0;
    } catch (...) {
        // Only start-up can fail here: the handlers show their own failures.
        MessageBoxW(nullptr, win32::Wide(WithFullStop(win32::FailureText(std::current_exception()))), L"Quenlow",
                    MB_ICONERROR | MB_OK);
        return 1;
    }
}

}  // namespace quenlow
