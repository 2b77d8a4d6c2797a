// Added to the yardstick with Quenlow's manifest: the common controls of
// version 6 loaded and initialised before its window shows, as any program
// with themed buttons and tooltips must. What is left between this one and
// Quenlow is Quenlow's own.

#include <windows.h>
#include <commctrl.h>

namespace {

const bool initialised = [] {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    return InitCommonControlsEx(&controls) != FALSE;
}();

}  // namespace
