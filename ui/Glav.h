#pragma once

#include "inspect/header/LoadSequence.h"
#include "win32/Form.h"

namespace quenlow::ui {

class TForm1;

// The details window: the seven details fields of the last loaded ROM image,
// a button to choose another image and one to end the program. Created
// hidden at start-up and never destroyed before the program ends.
class TMain : public win32::Form {
public:
    // The parts, in the order of the layout table.
    enum Part {
        Panel1, LabelD20, ROMName, TName, Label1, tVer, Label2, tDate, sizeLabel, Edit4,
        Label01, ROMID, dateLabel, ROMDate, Label03, Edit2, LibName, Image1, chBtn, btnExit,
    };

    TMain(win32::Application& application, const InspectionState& state, TForm1& form1);

    // Each edit shows the details field of its name.
    void ShowFields();

    void FormClose();
    void btnExitClick();
    void chBtnClick();

private:
    void OnClick(int part) override;
    void OnClose() override;

    const InspectionState& state_;  // borrowed
    TForm1& Form1_;                 // borrowed
};

}  // namespace quenlow::ui
