#pragma once

#include <functional>

#include "ui/Glav.h"
#include "ui/Unit1.h"

namespace quenlow {

// The program's start-up, in its fixed order: LastRomDir from the current
// folder, the application and its title "Quenlow", the start window, the
// details window (hidden); then `beforeLoop`, if any, and the message loop
// with the start window showing. Returns the program's exit code.
int RunQuenlow(const std::function<void(ui::TForm1&, ui::TMain&)>& beforeLoop = {});

}  // namespace quenlow
