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

// The ways a reader of the program's output goes: an anonymous pipe whose
// reading end is closed (ERROR_NO_DATA at the write), and a named pipe whose
// other end was connected and is disconnected (ERROR_PIPE_NOT_CONNECTED, as
// Wine also gives for a Unix pipe whose reader has gone).
enum class GoneReader { ClosedPipe, DisconnectedNamedPipe };

// A pipe's writing end whose reader has gone in the way `gone` says.
quenlow::win32::UniqueHandle WriterWithoutReader(GoneReader gone, SECURITY_ATTRIBUTES& inherited) {
    using quenlow::win32::UniqueHandle;
    if (gone == GoneReader::ClosedPipe) {
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return {};
        UniqueHandle reader(readEnd);  // closed here: the reader gone before the program starts
        return UniqueHandle(writeEnd);
    }
    const std::wstring name = L"\\\\.\\pipe\\quenlow-gone-reader-" + std::to_wstring(GetCurrentProcessId());
    UniqueHandle server(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096,
                                         0, &inherited));
    if (!server) return {};
    {
        const UniqueHandle client(
            CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!client) return {};
    }
    if (!DisconnectNamedPipe(server.get())) return {};
    return server;
}

// Runs quenlow-cli with `arguments` and its output on a pipe whose reader
// has gone, as when `| more` is closed early. Returns its exit status and
// what it wrote to standard error.
std::pair<DWORD, std::string> RunToAGoneReader(GoneReader gone, const std::wstring& arguments) {
    using quenlow::win32::UniqueHandle;
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    // Named by the process: two runs of the tests at once share the folder.
    const std::filesystem::path errors = std::filesystem::temp_directory_path() /
                                         (L"quenlow-pipe-test-errors-" + std::to_wstring(GetCurrentProcessId()) + L".txt");
    UniqueHandle child, childThread;
    {
        const UniqueHandle writer = WriterWithoutReader(gone, inherited);
        if (!writer) return {GetLastError() | 0x80000000, "no pipe"};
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
    const bool ended = WaitForSingleObject(child.get(), 60000) == WAIT_OBJECT_0;
    if (!ended) TerminateProcess(child.get(), 0xDEAD);
    DWORD status = 0;
    GetExitCodeProcess(child.get(), &status);
    std::ostringstream text;
    text << std::ifstream(errors, std::ios::binary).rdbuf();
    WaitForSingleObject(child.get(), 10000);  // a process ended by force lets go of the file
    std::filesystem::remove(errors);
    return {status, ended ? text.str() : "did not end within 60 s"};
}

// The write fails, and the program says why in plain words, not the C
// library's "Invalid argument", and fails: whether the failure comes at the
// flush at the end or in the middle of a report larger than its buffer, and
// whichever way the reader went.
TEST(ConsoleProgram, SaysWhenTheReaderOfItsOutputHasGone) {
    std::wstring manyReports;
    for (int i = 0; i < 20; ++i) manyReports += L"\"" + ConsoleProgram().wstring() + L"\" ";
    for (const auto& [gone, way] : {std::pair(GoneReader::ClosedPipe, "a closed pipe"),
                                    std::pair(GoneReader::DisconnectedNamedPipe, "a disconnected named pipe")})
        for (const std::wstring& arguments : {std::wstring(L"--version"), manyReports}) {
            const auto [status, errors] = RunToAGoneReader(gone, arguments);
            EXPECT_EQ(status, 1u) << way << ": " << errors;
            EXPECT_EQ(errors,
                      "quenlow-cli: cannot write the output: the reader of the output has gone (broken pipe)\r\n")
                << way;
        }
}

}  // namespace
