// Times how long programs take from their start until their first window
// shows: visible, and its message loop answering. Runs the programs in turn,
// as many rounds as asked, closes each again, and prints each program's
// median and its ratio to the first program's. With --stages, runs the
// stages program instead and prints each stage's median.
//
//   startup-timer ROUNDS YARDSTICK.exe PROGRAM.exe...
//   startup-timer --stages ROUNDS startup-stages.exe

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD kPatienceMilliseconds = 30000;

struct WindowSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
}

double Milliseconds(LONGLONG from, LONGLONG to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to - from) / static_cast<double>(frequency.QuadPart);
}

LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

// A program started for one round, and the moment it was asked for. Once
// its process has ended, the round waits a little more: the window system
// and Wine's server are still tearing down its windows, and the next program
// started at once would pay for that, so that a program with more windows
// would burden whichever comes after it.
class Round {
public:
    explicit Round(const std::wstring& program) : start_(Now()) {
        std::wstring commandLine = L"\"" + program + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                  &startup, &process_) != FALSE;
    }
    Round(const Round&) = delete;
    Round& operator=(const Round&) = delete;
    ~Round() {
        if (!started_) return;
        if (WaitForSingleObject(process_.hProcess, 5000) != WAIT_OBJECT_0) {
            TerminateProcess(process_.hProcess, 1);
            WaitForSingleObject(process_.hProcess, 5000);
        }
        CloseHandle(process_.hThread);
        CloseHandle(process_.hProcess);
        Sleep(250);
    }

    bool started() const { return started_; }
    LONGLONG start() const { return start_; }
    const PROCESS_INFORMATION& process() const { return process_; }

private:
    LONGLONG start_;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// The time from CreateProcess until a visible top-level window of the new
// process answers a message, in milliseconds; negative when it never does.
double TimeToFirstWindow(const std::wstring& program) {
    const Round round(program);
    if (!round.started()) return -1;
    WindowSearch search{round.process().dwProcessId, nullptr};
    const ULONGLONG deadline = GetTickCount64() + kPatienceMilliseconds;
    double milliseconds = -1;
    while (GetTickCount64() < deadline && WaitForSingleObject(round.process().hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
        DWORD_PTR ignored = 0;
        if (search.found &&
            SendMessageTimeoutW(search.found, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, kPatienceMilliseconds, &ignored)) {
            milliseconds = Milliseconds(round.start(), Now());
            break;
        }
        Sleep(1);
    }
    if (search.found) PostMessageW(search.found, WM_CLOSE, 0, 0);
    return milliseconds;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The stages of start-up that startup-stages.exe marks, each from the end of
// the one before; the first from the moment the process is asked for.
constexpr const char* kStages[] = {
    "process start to entry (libraries, common controls, theme)",
    "application object and its taskbar window",
    "start window",
    "details window, hidden",
    "start window's parts, fonts and tooltip",
    "showing the start window",
    "painting it",
    "details window's parts, made after the paint",
};
// The start window has painted after this many stages.
constexpr std::size_t kStagesToPainted = 7;

// One round of the stages program: each stage's milliseconds, or nothing
// when the round failed.
std::vector<double> StagesOnce(const std::wstring& program, const std::wstring& file) {
    SetEnvironmentVariableW(L"QUENLOW_STAGES_FILE", file.c_str());
    LONGLONG before = 0;
    DWORD code = 1;
    {
        const Round round(program);
        if (!round.started()) return {};
        WaitForSingleObject(round.process().hProcess, kPatienceMilliseconds);
        GetExitCodeProcess(round.process().hProcess, &code);
        before = round.start();
    }
    FILE* in = code == 0 ? _wfopen(file.c_str(), L"r") : nullptr;
    if (in == nullptr) return {};
    std::vector<double> stages;
    long long mark = 0;
    while (std::fscanf(in, "%lld", &mark) == 1) {
        stages.push_back(Milliseconds(before, mark));
        before = mark;
    }
    std::fclose(in);
    _wremove(file.c_str());
    if (stages.size() != std::size(kStages)) return {};
    return stages;
}

int TimeStages(int rounds, const std::wstring& program) {
    wchar_t folder[MAX_PATH], file[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"stg", 0, file) == 0) return 1;
    std::vector<std::vector<double>> times(std::size(kStages));
    for (int round = 0; round < rounds + 1; ++round) {
        const std::vector<double> stages = StagesOnce(program, file);
        if (stages.empty()) {
            std::fprintf(stderr, "startup-timer: %ls marked no stages\n", program.c_str());
            return 1;
        }
        if (round == 0) continue;  // the first round only warms the caches
        for (std::size_t i = 0; i < stages.size(); ++i) times[i].push_back(stages[i]);
    }
    double painted = 0;
    for (std::size_t i = 0; i < std::size(kStages); ++i) {
        if (i == kStagesToPainted) std::printf("  %-62s %8.1f ms\n", "= until the start window has painted", painted);
        const double median = Median(times[i]);
        if (i < kStagesToPainted) painted += median;
        std::printf("  %-62s %8.1f ms\n", kStages[i], median);
    }
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wcscmp(argv[1], L"--stages") == 0) return TimeStages(std::max(1, _wtoi(argv[2])), argv[3]);
    if (argc < 4) {
        std::fputs("usage: startup-timer ROUNDS YARDSTICK.exe PROGRAM.exe...\n"
                   "       startup-timer --stages ROUNDS startup-stages.exe\n",
                   stderr);
        return 2;
    }
    const int rounds = std::max(1, _wtoi(argv[1]));
    const std::vector<std::wstring> programs(argv + 2, argv + argc);
    std::vector<std::vector<double>> times(programs.size());
    for (int round = 0; round < rounds + 1; ++round) {
        for (std::size_t i = 0; i < programs.size(); ++i) {
            const double milliseconds = TimeToFirstWindow(programs[i]);
            if (milliseconds < 0) {
                std::fprintf(stderr, "startup-timer: %ls showed no window\n", programs[i].c_str());
                return 1;
            }
            if (round > 0) times[i].push_back(milliseconds);  // the first round only warms the caches
        }
    }
    const double yardstick = Median(times[0]);
    for (std::size_t i = 0; i < programs.size(); ++i)
        std::printf("%-60ls start-up to first window %8.1f ms  ratio %5.2f\n", programs[i].c_str(),
                    Median(times[i]), Median(times[i]) / yardstick);
    return 0;
}
