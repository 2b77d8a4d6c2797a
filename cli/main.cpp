#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleFrontEnd.h"

namespace {

// What RunConsoleFrontEnd cannot catch itself, such as a failure to take the
// arguments, ends the program with a message instead of std::terminate.
template <typename TakeArguments>
int Main(TakeArguments take) noexcept {
    try {
        return quenlow::RunConsoleFrontEnd(take(), std::cout, std::cerr);
    } catch (const std::exception& error) {
        std::cerr << "quenlow-cli: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "quenlow-cli: a failure of an unknown kind\n";
    }
    return 1;
}

}  // namespace

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    return Main([&] {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
        return arguments;
    });
}
#else
#include "inspect/system/Text.h"

int main(int argc, char** argv) {
    return Main([&] {
        std::vector<std::u16string> arguments;
        for (int i = 1; i < argc; ++i) arguments.push_back(quenlow::Utf16(argv[i]));
        return arguments;
    });
}
#endif
