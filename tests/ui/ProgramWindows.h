#pragma once

#include <gtest/gtest.h>

#include "ui/ResourceIds.h"
#include "inspect/header/LoadSequence.h"
#include "tests/support/GuiTesting.h"
#include "ui/Glav.h"
#include "ui/Unit1.h"
#include "win32/Application.h"

namespace quenlow::ui::testing {

// The program's two windows over a state of the test's own, created as
// start-up creates them, with the start window showing.
class ProgramWindows : public ::testing::Test {
protected:
    ProgramWindows() {
        application.SetTitle(u"Quenlow");
        Form1.Show();
        quenlow::testing::PumpPending();
    }

    bool Showing(const win32::Form& form) const { return IsWindowVisible(form.handle()) != FALSE; }
    std::wstring Shown(TMain::Part edit) const { return quenlow::testing::TextOf(Main.PartWindow(edit)); }

    InspectionState state;
    win32::Application application{QUENLOW_ICON};
    TForm1 Form1{application, state};
    TMain Main{application, state, Form1};
};

}  // namespace quenlow::ui::testing
