#include "app/Startup.h"

#include "inspect/system/FileServices.h"
#include "inspect/system/InspectError.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"
#include "ui/ResourceIds.h"
#include "win32/Application.h"

namespace quenlow {
namespace {

// A failed load is shown in its own words; anything else as the Win32
// layer shows it.
std::u16string ProgramFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const InspectError& error) {
        return error.text();
    } catch (...) {
        return win32::FailureText(std::current_exception());
    }
}

}  // namespace

int RunQuenlow(const std::function<void(ui::TForm1&, ui::TMain&)>& beforeLoop) {
    InspectionState& state = ProgramInspection();
    try {
        state.LastRomDir = CurrentFolder();
        win32::Application Application(QUENLOW_ICON, &ProgramFailureText);
        Application.SetTitle(u"Quenlow");
        ui::TForm1 Form1(Application, state);
        ui::TMain Main(Application, state, Form1);
        if (beforeLoop) beforeLoop(Form1, Main);
        Application.Run();
        return 0;
    } catch (...) {
        // Only start-up can fail here: the handlers show their own failures.
        MessageBoxW(nullptr, Wide(WithFullStop(ProgramFailureText(std::current_exception()))), L"Quenlow",
                    MB_ICONERROR | MB_OK);
        return 1;
    }
}

}  // namespace quenlow
