#pragma once

#include <string>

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

    // After a load completed: the picture shows the dump's verdict, its
    // tooltip the verdict's lines, and the system menu's "Copy dump report"
    // is offered.
    void ShowVerdict();
    // After a load that failed: today's emblem again, no tooltip, nothing to
    // copy.
    void ForgetVerdict();
    // Puts the loaded file's text report on the clipboard, as the console
    // program prints it; does nothing before a load.
    void CopyDumpReport();

    // The system menu command that copies the report.
    static constexpr UINT kCopyDumpReportCommand = 0x0110;

private:
    void OnClick(int part) override;
    void OnClose() override;
    void OnDropFile(const std::u16string& path) override;
    bool OnSystemCommand(UINT command) override;
    bool OnShortcut(const MSG& message) override;
    // Whether `window` is one of the fields and has text selected.
    bool FieldWithSelection(HWND window) const;

    const InspectionState& state_;  // borrowed
    TForm1& Form1_;                 // borrowed
    std::u16string report_;  // the loaded file's text report; empty before a load
};

}  // namespace quenlow::ui
