// The console program started as a process of its own: it switches the
// console to UTF-8 for its run and gives the user's code page back as it
// ends, whether it succeeds or fails; it says so when the reader of its
// output has gone.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "win32/Handles.h"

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

// Runs quenlow-cli with `arguments` and its output on a pipe whose reader
// has gone, as when `| more` is closed early. Returns its exit status and
// what it wrote to standard error.
std::pair<DWORD, std::string> RunToAGoneReader(const std::wstring& arguments) {
    using quenlow::win32::UniqueHandle;
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    const std::filesystem::path errors = std::filesystem::temp_directory_path() / L"quenlow-pipe-test-errors.txt";
    UniqueHandle child, childThread;
    {
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return {GetLastError() | 0x80000000, "no pipe"};
        const UniqueHandle writer(writeEnd);
        UniqueHandle reader(readEnd);
        reader = UniqueHandle();  // the reader gone before the program starts
        const UniqueHandle errorFile(CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!errorFile) return {GetLastError() | 0x80000000, "no file for the errors"};
        std::wstring commandLine = L"\"" + ConsoleProgram().wstring() + L"\" " + arguments;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writer.get();
        startup.hStdError = errorFile.get();
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                            &process))
            return {GetLastError() | 0x80000000, "not started"};
        child = UniqueHandle(process.hProcess);
        childThread = UniqueHandle(process.hThread);
    }
    WaitForSingleObject(child.get(), 60000);
    DWORD status = 0;
    GetExitCodeProcess(child.get(), &status);
    std::ostringstream text;
    text << std::ifstream(errors, std::ios::binary).rdbuf();
    std::filesystem::remove(errors);
    return {status, text.str()};
}

// The write fails, and the program says why in plain words, not the C
// library's "Invalid argument", and fails: whether the failure comes at the
// flush at the end or in the middle of a report larger than its buffer.
TEST(ConsoleProgram, SaysWhenTheReaderOfItsOutputHasGone) {
    std::wstring manyReports;
    for (int i = 0; i < 20; ++i) manyReports += L"\"" + ConsoleProgram().wstring() + L"\" ";
    for (const std::wstring& arguments : {std::wstring(L"--version"), manyReports}) {
        const auto [status, errors] = RunToAGoneReader(arguments);
        EXPECT_EQ(status, 1u) << errors;
        EXPECT_EQ(errors, "quenlow-cli: cannot write the output: the reader of the output has gone (broken pipe)\r\n");
    }
}

}  // namespace
