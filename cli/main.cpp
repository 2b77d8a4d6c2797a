#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/ConsoleFrontEnd.h"

namespace {

// What RunConsoleFrontEnd cannot catch itself, such as a failure to take the
// arguments, ends the program with a message instead of std::terminate.
template <typename TakeArguments>
int Main(TakeArguments take) noexcept {
    try {
        quenlow::FileOutput out(stdout), err(stderr);
        return quenlow::RunConsoleFrontEnd(quenlow::BuiltInCatalogue(), take(), out, err);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quenlow-cli: %s\n", error.what());
    } catch (...) {
        std::fputs("quenlow-cli: a failure of an unknown kind\n", stderr);
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

namespace {

// The console's output code page as the program found it: the console is the
// user's window, and stays theirs after the program, however it ends.
UINT foundCodePage = 0;

BOOL WINAPI RestoreOnInterrupt(DWORD) {
    if (foundCodePage != 0) SetConsoleOutputCP(foundCodePage);
    return FALSE;  // and on to the handler that ends the process
}

// UTF-8 on the console for the run, the code page found restored after it.
class Utf8Console {
public:
    Utf8Console() {
        foundCodePage = GetConsoleOutputCP();
        SetConsoleCtrlHandler(RestoreOnInterrupt, TRUE);
        SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (foundCodePage != 0) SetConsoleOutputCP(foundCodePage);
        SetConsoleCtrlHandler(RestoreOnInterrupt, FALSE);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const Utf8Console console;
    return Main([&] {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
        return arguments;
    });
}
#else
#include <csignal>

#include "inspect/system/Text.h"

int main(int argc, char** argv) {
    // A reader that goes away, as `| head` does, would otherwise end the
    // program silently with SIGPIPE, files perhaps written and unnamed; the
    // failed write says so instead, in one line, with its exit status.
    std::signal(SIGPIPE, SIG_IGN);
    return Main([&] {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) arguments.push_back(quenlow::Utf16(argv[i]));
        return arguments;
    });
}
#endif
