// Quenlow's entry point. The program takes no command line.
#include <windows.h>

#include "app/Startup.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    return quenlow::RunQuenlow();
}
