// Quenlow's entry point. The program takes no command line.
#include <windows.h>

#include <cstdlib>

#include "app/Startup.h"

// A window program has no console for the C++ library's words on a call to
// std::terminate, which every handler's catch-all keeps from happening; its
// wordy default would bring the whole name demangler, a seventh of the
// program's size, into the file.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return quenlow::RunQuenlow();
}
