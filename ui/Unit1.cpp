/*
 * Lets the user pick or drop a ROM image, loads it into the shared state and passes the screen to
 * the details window. Both windows come through here, so the dialog's remembered file and the
 * state are the same for either. A load that throws leaves through btnChoClick or FileDropped
 * before HandOver, so whichever window was showing stays.
 */
#include "ui/Unit1.h"

#include "ui/Colours.h"
#include "ui/Glav.h"
#include "ui/ResourceIds.h"

namespace quenlow::ui {
namespace {

using win32::kBold;
using win32::kItalic;
using win32::PartKind;

constexpr win32::PartRow kParts[] = {
    {TForm1::Label1, PartKind::Label, 20, 8, 258, 29, L"Look inside ROM !!!  ",
     {.font = {.height = 24, .style = kBold | kItalic}, .colour = kLime, .transparent = true}},
    {TForm1::btnCho, PartKind::Button, 56, 64, 169, 97, L"Choose ROM file",
     {.font = {.height = 16, .style = kBold}, .tooltip = L"Use this button to choose ROM Image-file"}},
    {TForm1::Image1, PartKind::Picture, 120, 168, 33, 57, L"", {.picture = QUENLOW_START_PICTURE}},
};

constexpr win32::FormDesign kDesign{
    .className = L"TForm1",
    .caption = L"Atari Quenlow",
    .clientWidth = 276,
    .clientHeight = 247,
    .background = win32::kSystemColour,
    .windowFont = {L"MS Sans Serif", 11},
    .parts = kParts,
};

}  // namespace

TForm1::TForm1(win32::Application& application, InspectionState& state)
    : Form(application, kDesign),
      OpenDialog1(u"ROM Image files|*.img; *.rom; *.bin|All files|*.*", u"img; rom"),
      state_(state) {}

void TForm1::btnChoClick() {
    OpenDialog1.initialFolder = state_.LastRomDir;
    // After the first hand-over this window is hidden, so the details window must own the dialog.
    const HWND owner = IsWindowVisible(handle()) ? handle() : Main_->handle();
    // A cancelled dialog skips the load but still hands over.
    if (OpenDialog1.Execute(owner)) Load(OpenDialog1.fileName);
    HandOver();
}

void TForm1::FileDropped(const std::u16string& path) {
    // The dialog opens on the dropped file next time, as on a chosen one.
    OpenDialog1.fileName = path;
    Load(path);
    HandOver();
}

void TForm1::Load(const std::u16string& path) {
    try {
        LoadRomFile(state_, path);
    } catch (...) {
        // What the load wrote before it stopped shows all the same.
        Main_->ShowFields();
        Main_->ForgetVerdict();
        // Passing the failure on is what keeps the callers from reaching HandOver.
        throw;
    }
    Main_->ShowFields();
    Main_->ShowVerdict();
}

void TForm1::HandOver() {
    // Shown before the other hides, so the program is never without a visible window.
    Main_->Show();
    Hide();
}

void TForm1::OnClick(int part) {
    if (part == btnCho) btnChoClick();
}

void TForm1::OnDropFile(const std::u16string& path) {
    FileDropped(path);
}

}  // namespace quenlow::ui
