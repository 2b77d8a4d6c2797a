// The console program switches the console to UTF-8 for its run and gives the
// user's code page back as it ends, whether it succeeds or fails.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

// quenlow-cli.exe of this build, found beside the tests.
std::filesystem::path ConsoleProgram() {
    std::wstring self(MAX_PATH, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return (std::filesystem::path(self).parent_path() / QUENLOW_CLI_FROM_TESTS).lexically_normal();
}

// Runs quenlow-cli on this process's console with `arguments` and returns its
// exit status.
DWORD RunOnThisConsole(const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + ConsoleProgram().wstring() + L"\" " + arguments;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return GetLastError() | 0x80000000;
    WaitForSingleObject(process.hProcess, 60000);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return status;
}

TEST(ConsoleCodePage, IsTheSameBeforeAndAfterARun) {
    if (GetConsoleOutputCP() == 0) {
        FreeConsole();
        if (!AllocConsole()) GTEST_SKIP() << "no console to be had: error " << GetLastError();
    }
    const UINT found = GetConsoleOutputCP();
    if (found == 0) GTEST_SKIP() << "this console reports no code page";
    for (const UINT codePage : {850u, 1252u}) {
        ASSERT_TRUE(SetConsoleOutputCP(codePage));
        const struct {
            const wchar_t* arguments;
            DWORD status;
        } runs[] = {{L"--version", 0}, {L"C:\\no\\such\\tos.img", 1}, {L"--no-such-option", 2}};
        for (const auto& run : runs) {
            EXPECT_EQ(RunOnThisConsole(run.arguments), run.status) << run.arguments;
            EXPECT_EQ(GetConsoleOutputCP(), codePage) << run.arguments;
        }
    }
    SetConsoleOutputCP(found);
}

}  // namespace
