#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleFrontEnd.h"

// What RunConsoleFrontEnd cannot catch itself, such as a failure to take the
// arguments, ends the program with a message instead of std::terminate.
#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) try {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return quenlow::RunConsoleFrontEnd(arguments, std::cout, std::cerr);
} catch (const std::exception& error) {
    std::cerr << "quenlow-cli: " << error.what() << '\n';
    return 1;
} catch (...) {
    std::cerr << "quenlow-cli: a failure of an unknown kind\n";
    return 1;
}
#else
#include "inspect/system/Text.h"

int main(int argc, char** argv) try {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(quenlow::Utf16(argv[i]));
    return quenlow::RunConsoleFrontEnd(arguments, std::cout, std::cerr);
} catch (const std::exception& error) {
    std::cerr << "quenlow-cli: " << error.what() << '\n';
    return 1;
} catch (...) {
    std::cerr << "quenlow-cli: a failure of an unknown kind\n";
    return 1;
}
#endif
