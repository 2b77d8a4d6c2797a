#include "ui/Glav.h"

#include <string>

#include "inspect/dump/DumpReport.h"
#include "inspect/dump/ReportText.h"
#include "inspect/frontends/FrontEnds.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/Text.h"
#include "inspect/system/WideText.h"
#include "win32/Clipboard.h"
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
    // The table is read in both directions: ShowFields goes from field to edit, FieldWithSelection
    // looks for a window among the edits. An edit missing here is neither filled nor able to keep
    // Ctrl+C for its own selection.
    TMain::Part edit;
    std::u16string DetailsFields::*field;
} kFieldEdits[] = {
    {TMain::TName, &DetailsFields::TName}, {TMain::ROMDate, &DetailsFields::ROMDate},
    {TMain::Edit4, &DetailsFields::Edit4}, {TMain::ROMID, &DetailsFields::ROMID},
    {TMain::Edit2, &DetailsFields::Edit2}, {TMain::tVer, &DetailsFields::tVer},
    {TMain::tDate, &DetailsFields::tDate},
};

// Indexed by the numeric value of the verdict, as verdictPictures_ is, so the order here must
// follow the enumerators and both arrays must have the same length.
constexpr int kVerdictPictures[] = {QUENLOW_VERDICT_GOOD, QUENLOW_VERDICT_UNCONFIRMED, QUENLOW_VERDICT_BAD};

// The report's lines without the last line end, as a tooltip shows them.
std::u16string TooltipLines(const std::string& text) {
    // Strips every line end at the back, not just one: "a\n\n" becomes "a", and a text of line
    // ends alone becomes empty.
    std::u16string lines = Utf16(text);
    while (!lines.empty() && lines.back() == u'\n') lines.pop_back();
    return lines;
}

}  // namespace

// Registers itself with the start window, which uses that pointer without a check, so this object
// must exist before a file is chosen or dropped there. `state` is kept by reference, so later
// loads are seen without being handed over.
TMain::TMain(win32::Application& application, const InspectionState& state, TForm1& form1)
    : Form(application, kDesign), state_(state), Form1_(form1) {
    Form1_.SetDetailsWindow(*this);
    // FALSE asks for this window's own copy of the system menu, which may be changed; TRUE would
    // reset it.
    const HMENU menu = GetSystemMenu(handle(), FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    // Greyed because no report exists yet. The command's low four bits are zero, as WM_SYSCOMMAND
    // uses those bits internally, and it lies below 0xF000, where the system's own commands begin.
    AppendMenuW(menu, MF_STRING | MF_GRAYED, kCopyDumpReportCommand, L"Copy dump report");
}

void TMain::ShowVerdict() {
    DumpReport dump;
    try {
        // After the load, from the bytes it read, or one more read of a
        // larger file: the window's own fields never wait for it.
        DumpBuffer buffer;
        dump = ReportDumpAfterLoad(BuiltInCatalogue(), state_, buffer);
    } catch (const std::exception&) {
        // Gone or locked since the load: there is no verdict to show.
        ForgetVerdict();
        return;
    }
    SetPartPicture(Image1, kVerdictPictures[static_cast<std::size_t>(VerdictOf(dump))]);
    SetPartTooltip(Image1, TooltipLines(VerdictText(dump)));
    report_ = Utf16(TextReport(u"", state_.fields, dump, FrontEndsText(FrontEndsFor(dump))));
    EnableMenuItem(GetSystemMenu(handle(), FALSE), kCopyDumpReportCommand, MF_BYCOMMAND | MF_ENABLED);
}

void TMain::ForgetVerdict() {
    SetPartPicture(Image1, 0);
    SetPartTooltip(Image1, u"");
    report_.clear();
    EnableMenuItem(GetSystemMenu(handle(), FALSE), kCopyDumpReportCommand, MF_BYCOMMAND | MF_GRAYED);
}

void TMain::CopyDumpReport() {
    // An empty report means there is no verdict to copy, and the clipboard keeps what it had.
    if (!report_.empty()) win32::PutTextOnClipboard(handle(), Wide(report_));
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

void TMain::OnDropFile(const std::u16string& path) {
    // The start window holds the dialog and the loading, so a drop here takes the same path as a
    // drop there.
    Form1_.FileDropped(path);
}

bool TMain::OnSystemCommand(UINT command) {
    if (command != kCopyDumpReportCommand) return false;
    CopyDumpReport();
    return true;
}

// Ctrl+C copies the report, unless it goes to a field with text selected:
// that field copies its selection itself, as any edit does.
bool TMain::OnShortcut(const MSG& message) {
    // For letters the virtual-key code equals the capital letter, so Shift makes no difference. A
    // negative GetKeyState means the key is down. Alt must be up because AltGr arrives as Ctrl and
    // Alt together.
    const bool ctrlC = message.message == WM_KEYDOWN && message.wParam == 'C' && GetKeyState(VK_CONTROL) < 0 &&
                       GetKeyState(VK_MENU) >= 0;
    // Returning false leaves the key to its normal handling, so with no report Ctrl+C still
    // reaches the focused control.
    if (!ctrlC || report_.empty() || FieldWithSelection(message.hwnd)) return false;
    CopyDumpReport();
    return true;
}

bool TMain::FieldWithSelection(HWND window) const {
    for (const auto& [edit, field] : kFieldEdits) {
        if (PartWindow(edit) != window) continue;
        DWORD start = 0, end = 0;
        // The positions come back through the pointers because the return value has only 16 bits
        // for each. A selection of the first three characters gives 0 and 3; a bare caret after
        // them gives 3 and 3, which counts as no selection.
        SendMessageW(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    return false;
}

}  // namespace quenlow::ui
