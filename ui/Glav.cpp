#include "ui/Glav.h"

#include <string>

#include "inspect/system/WideText.h"
#include "quenlow/Version.h"
#include "ui/Colours.h"
#include "ui/ResourceIds.h"
#include "ui/Unit1.h"

namespace quenlow::ui {
namespace {

using win32::kBold;
using win32::kItalic;
using win32::kUnderline;
using win32::PartKind;

// Positions are relative to the client area; Panel1 is larger than the
// client area and is clipped by it.
constexpr win32::PartRow kParts[] = {
    {TMain::Panel1, PartKind::Panel, 0, 0, 625, 273, L"", {.colour = kLime}},
    {TMain::LabelD20, PartKind::Label, 193, 9, 245, 29, L"ROM Image details ",
     {.font = {.height = 24, .style = kBold | kItalic | kUnderline}, .colour = kGreen, .centred = true,
      .transparent = true}},
    {TMain::ROMName, PartKind::Label, 25, 61, 59, 13, L"ROM Name:", {}},
    {TMain::TName, PartKind::Edit, 97, 56, 208, 24, L"", {.font = {L"Courier New", 13, kBold}, .colour = kBlue}},
    {TMain::Label1, PartKind::Label, 344, 61, 63, 13, L"TOS Version:", {}},
    {TMain::tVer, PartKind::Edit, 424, 56, 177, 24, L"", {.font = {L"MS Sans Serif", 13, kBold}, .colour = kRed}},
    {TMain::Label2, PartKind::Label, 256, 100, 49, 13, L"TOS date:", {.transparent = true}},
    {TMain::tDate, PartKind::Edit, 328, 96, 89, 21, L"", {}},
    {TMain::sizeLabel, PartKind::Label, 440, 100, 49, 13, L"ROM size:", {}},
    {TMain::Edit4, PartKind::Edit, 504, 96, 97, 21, L"", {}},
    {TMain::Label01, PartKind::Label, 40, 133, 42, 13, L"ROM ID:", {}},
    {TMain::ROMID, PartKind::Edit, 96, 128, 49, 21, L"", {}},
    {TMain::dateLabel, PartKind::Label, 160, 132, 52, 13, L"ROM date:", {}},
    {TMain::ROMDate, PartKind::Edit, 216, 128, 113, 21, L"", {}},
    {TMain::Label03, PartKind::Label, 344, 133, 66, 13, L"ROM nation:  ", {}},
    {TMain::Edit2, PartKind::Edit, 424, 128, 177, 21, L"", {}},
    {TMain::LibName, PartKind::Label, 144, 49, 5, 16, L"",
     {.font = {.height = 13, .style = kBold}, .colour = kRed, .centred = true, .centredVertically = true,
      .transparent = true}},
    {TMain::Image1, PartKind::Picture, 40, 200, 33, 33, L"", {.picture = QUENLOW_DETAILS_EMBLEM}},
    {TMain::chBtn, PartKind::Button, 96, 184, 209, 73, L"Choose other ROM Image",
     {.font = {.height = 13, .style = kBold}, .tooltip = L"You can choose next ROM Image file"}},
    {TMain::btnExit, PartKind::Button, 392, 184, 209, 73, L"Exit", {.font = {.height = 16, .style = kBold}}},
};

constexpr win32::FormDesign kDesign{
    .className = L"TMain",
    .caption = L"Atari Quenlow. Version " QUENLOW_VERSION,
    .clientWidth = 612,
    .clientHeight = 262,
    .background = kLime,
    .windowFont = {L"MS Sans Serif", 11},
    .parts = kParts,
};

// Which edit shows which details field.
constexpr struct {
    TMain::Part edit;
    std::u16string DetailsFields::*field;
} kFieldEdits[] = {
    {TMain::TName, &DetailsFields::TName}, {TMain::ROMDate, &DetailsFields::ROMDate},
    {TMain::Edit4, &DetailsFields::Edit4}, {TMain::ROMID, &DetailsFields::ROMID},
    {TMain::Edit2, &DetailsFields::Edit2}, {TMain::tVer, &DetailsFields::tVer},
    {TMain::tDate, &DetailsFields::tDate},
};

}  // namespace

TMain::TMain(win32::Application& application, const InspectionState& state, TForm1& form1)
    : Form(application, kDesign), state_(state), Form1_(form1) {
    Form1_.SetDetailsWindow(*this);
}

void TMain::ShowFields() {
    for (const auto& [edit, field] : kFieldEdits) SetWindowTextW(PartWindow(edit), Wide(state_.fields.*field));
}

// The details window's close box closes the start window, which ends the
// program; the details window itself is then hidden like any other form.
void TMain::FormClose() {
    Form1_.Close();
}

void TMain::btnExitClick() {
    Form1_.Close();
}

void TMain::chBtnClick() {
    Form1_.btnChoClick();
}

void TMain::OnClick(int part) {
    switch (part) {
        case chBtn:
            chBtnClick();
            break;
        case btnExit:
            btnExitClick();
            break;
    }
}

void TMain::OnClose() {
    FormClose();
}

}  // namespace quenlow::ui
