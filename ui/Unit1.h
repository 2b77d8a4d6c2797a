#pragma once

#include "inspect/header/LoadSequence.h"
#include "win32/Form.h"
#include "win32/OpenFileDialog.h"

namespace quenlow::ui {

class TMain;

// The start window, the program's main form: one button that opens the file
// dialog. Closing it ends the program. After the first choice that loads or
// is cancelled it hides for good and the details window takes over.
class TForm1 : public win32::Form {
public:
    // The parts, in the order of the layout table.
    enum Part { Label1, btnCho, Image1 };

    TForm1(win32::Application& application, InspectionState& state);

    // The details window that a choice shows; set once, by the details window.
    void SetDetailsWindow(TMain& main) { Main_ = &main; }

    // The choose operation, of both windows: the dialog opens in LastRomDir;
    // a confirmed file is loaded; then, unless the load failed, the details
    // window shows and this window hides.
    void btnChoClick();

    // A file dropped on either window: loaded as if the dialog had chosen it.
    void FileDropped(const std::u16string& path);

    // Serves both windows.
    win32::OpenFileDialog OpenDialog1;

private:
    void OnClick(int part) override;
    void OnDropFile(const std::u16string& path) override;
    // Loads `path` and shows what the load wrote, also when it fails.
    void Load(const std::u16string& path);
    // This window hides and the details window shows.
    void HandOver();

    InspectionState& state_;  // borrowed
    TMain* Main_ = nullptr;   // borrowed
};

}  // namespace quenlow::ui
