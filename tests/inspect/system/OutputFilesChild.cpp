// The other side of the Ctrl+C tests of OutputFiles on Windows, in two roles:
//   output-files-child write FIRST SECOND STEP INDEX REPLACE EVENT [FOLDER]
// writes the set FIRST, SECOND (into FOLDER, made for it) and stops at the
// step, after setting the named event, until a console event ends it;
//   output-files-child ctrl-c PROCESS
// joins the console of PROCESS and presses Ctrl+C in it, as a user would.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "inspect/system/OutputFiles.h"
#include "inspect/system/OutputFilesSeams.h"
#include "inspect/system/WideText.h"

namespace {

// The exit codes that tell the tests how a run ended other than by Ctrl+C.
constexpr int kWritten = 10, kWriteFailed = 11, kBadArguments = 12, kNoConsole = 13, kNoEvent = 14;

quenlow::detail::WriteStep stopStep;
std::size_t stopIndex;
HANDLE stopped;  // an event of the test's

void StopAt(quenlow::detail::WriteStep step, std::size_t index) {
    if (step != stopStep || index != stopIndex) return;
    SetEvent(stopped);
    Sleep(INFINITE);
}

int Write(wchar_t** arguments, bool intoFolder) {
    stopStep = static_cast<quenlow::detail::WriteStep>(std::wcstoul(arguments[2], nullptr, 10));
    stopIndex = std::wcstoul(arguments[3], nullptr, 10);
    stopped = OpenEventW(EVENT_MODIFY_STATE, FALSE, arguments[5]);
    if (stopped == nullptr) return kNoEvent;
    quenlow::detail::SetWriteSeams({StopAt});
    const std::vector<std::uint8_t> first(20, 0x02), second(30, 0x03);
    try {
        quenlow::WriteAllOrNothing(
            {{quenlow::FromWide(arguments[0]), first}, {quenlow::FromWide(arguments[1]), second}},
            arguments[4] == std::wstring(L"1"), intoFolder ? quenlow::FromWide(arguments[6]) : std::u16string());
    } catch (const quenlow::WriteError&) {
        return kWriteFailed;
    }
    return kWritten;
}

// A process can signal only the console it is attached to, and Ctrl+C goes
// to every process there: this one leaves its own, joins the child's and
// ignores the event itself.
int PressCtrlC(const wchar_t* process) {
    FreeConsole();
    if (!AttachConsole(std::wcstoul(process, nullptr, 10)) || !SetConsoleCtrlHandler(nullptr, TRUE) ||
        !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        return kNoConsole;
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring role = argc > 1 ? argv[1] : L"";
    if (role == L"write" && (argc == 8 || argc == 9)) return Write(argv + 2, argc == 9);
    if (role == L"ctrl-c" && argc == 3) return PressCtrlC(argv[2]);
    return kBadArguments;
}
