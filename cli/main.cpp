#include <iostream>
#include <string>
#include <vector>

#include "cli/ConsoleFrontEnd.h"

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    SetConsoleOutputCP(CP_UTF8);
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.emplace_back(reinterpret_cast<const char16_t*>(argv[i]));
    return quenlow::RunConsoleFrontEnd(arguments, std::cout, std::cerr);
}
#else
#include "inspect/system/Text.h"

int main(int argc, char** argv) {
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(quenlow::Utf16(argv[i]));
    return quenlow::RunConsoleFrontEnd(arguments, std::cout, std::cerr);
}
#endif
