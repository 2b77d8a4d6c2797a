#include "win32/Form.h"

#include <commctrl.h>

#include <stdexcept>

#include "win32/DroppedFiles.h"
#include "win32/Picture.h"
#include "win32/WindowClass.h"

namespace quenlow::win32 {
namespace {

// Without WS_THICKFRAME the border cannot be dragged, and WS_CLIPCHILDREN keeps the form's erasing
// off its parts. ApplyDpi computes the outer size from these same two style constants, so they
// must stay the ones the window is created with.
constexpr DWORD kFormStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Files dropped on a form are taken as chosen.
constexpr DWORD kFormExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;
constexpr wchar_t kPanelClass[] = L"TPanel";
// Part numbers become control identifiers from here on, clear of IDOK and
// IDCANCEL, which the dialog keys send.
constexpr int kFirstPartId = 100;

// The form that a form's or a panel's window belongs to: handed over with
// its creation and kept in the window from its first message on.
Form* FormOf(HWND window, UINT message, LPARAM lParam) {
    // The creation data exists in this message alone. A top-level window gets WM_GETMINMAXINFO
    // even earlier; the user data is still zero then, so the result is null and callers must fall
    // back to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Fills a window's client area with its background; the answer to
// WM_ERASEBKGND that says it is done.
LRESULT Erase(HWND window, HDC dc, HBRUSH background) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, background);
    return 1;
}

// The static's initialiser runs once per process, however many forms are made. The bar classes
// include the tooltip control that CreateParts needs.
void InitCommonControls() {
    static const bool done = [] {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
        return InitCommonControlsEx(&controls) != FALSE;
    }();
    (void)done;
}

// Face and height fall back to the window font separately; the style is taken from `look` as it
// stands. The height is passed negative because CreateFontW then reads it as character height
// rather than cell height: 13 at 144 DPI gives MulDiv(13, 144, 96) = 20, passed as -20.
UniqueFont CreateFontFor(const FontLook& look, const FontLook& windowFont, const DpiScale& scale) {
    const wchar_t* face = look.face != nullptr ? look.face : windowFont.face;
    const int height = look.height != 0 ? look.height : windowFont.height;
    const unsigned style = look.style;
    UniqueFont font(CreateFontW(-scale(height), 0, 0, 0, (style & kBold) ? FW_BOLD : FW_NORMAL,
                                (style & kItalic) ? TRUE : FALSE, (style & kUnderline) ? TRUE : FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                DEFAULT_PITCH | FF_DONTCARE, face));
    if (!font) throw std::runtime_error("cannot create a font");
    return font;
}

struct PartClass {
    const wchar_t* name;
    DWORD style;
    DWORD extendedStyle;
};

// WS_EX_CONTROLPARENT on a panel lets Tab reach the buttons inside it; an edit has no WS_TABSTOP
// and is passed over. SS_NOPREFIX shows an ampersand in a label as written instead of underlining
// the next letter.
PartClass ClassOf(const PartRow& row) {
    constexpr DWORD kChild = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (row.kind) {
        case PartKind::Panel:
            return {kPanelClass, kChild, WS_EX_CONTROLPARENT};
        case PartKind::Label:
            return {WC_STATICW,
                    kChild | SS_NOPREFIX | (row.look.centred ? SS_CENTER : SS_LEFTNOWORDWRAP) |
                        (row.look.centredVertically ? SS_CENTERIMAGE : 0u),
                    0};
        case PartKind::Edit:
            return {WC_EDITW, kChild | ES_READONLY | ES_CENTER | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE};
        case PartKind::Button:
            return {WC_BUTTONW, kChild | WS_TABSTOP | BS_PUSHBUTTON | BS_MULTILINE, 0};
        case PartKind::Picture:
            return {kPictureClass, kChild, 0};
    }
    // Reached only by a value outside the enumeration, since each kind returns above.
    throw std::logic_error("unknown kind of part");
}

}  // namespace

Form::Form(Application& application, const FormDesign& design) : application_(application), design_(design) {
    InitCommonControls();
    RegisterClasses();
    background_.reset(CreateSolidBrush(design.background == kSystemColour ? GetSysColor(COLOR_BTNFACE)
                                                                           : design.background));
    // The size is zero until ApplyDpi sets it. `this` travels as the creation data that FormOf
    // stores; messages sent during this call already reach the form while handle() is still null.
    HWND window = CreateWindowExW(kFormExtendedStyle, design.className, design.caption, kFormStyle, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 0, 0, application.window(), nullptr, GetModuleHandleW(nullptr), this);
    if (window == nullptr) throw std::runtime_error("cannot create a window");
    window_.reset(window);
    // Comes last, so that a constructor that throws leaves no dangling form with the application.
    application.AddForm(*this);
}

void Form::MakeParts() {
    if (partsMade_) return;
    // Set before the work starts, so that a call arriving here while the parts are being made
    // returns at once instead of making a second set.
    partsMade_ = true;
    // The icons, too: each one given to a window costs Wine a conversion.
    if (application_.icon() != nullptr) {
        SendMessageW(handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(application_.icon()));
        SendMessageW(handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(application_.icon()));
    }
    CreateParts();
    ApplyDpi(DpiOf(handle()), nullptr);
}

HWND Form::PartWindow(int part) const {
    // Making the parts is no change to the form that its users could see:
    // they are what its design says it has, asked for a little early.
    const_cast<Form*>(this)->MakeParts();
    // A number without a row, negative ones included, throws std::out_of_range here.
    return parts_.at(static_cast<std::size_t>(part));
}

Form::~Form() {
    // The application lets go of the form first, while its window still exists.
    application_.RemoveForm(*this);
    // The parts go before the fonts, brushes and bitmaps they use.
    window_.reset();
}

// Must run before any window is created, because CreateWindowExW finds a class by its name.
void Form::RegisterClasses() const {
    RegisterWindowClass(design_.className, &Procedure);
    RegisterWindowClass(kPanelClass, &PanelProcedure);
    RegisterPictureClass();
}

void Form::CreateParts() {
    const std::size_t count = design_.parts.size();
    parts_.assign(count, nullptr);
    fonts_.resize(count);
    brushes_.resize(count);
    pictures_.resize(count);
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);

    HWND parent = handle();
    for (std::size_t index = 0; index < count; ++index) {
        const PartRow& row = design_.parts[index];
        if (row.part != static_cast<int>(index)) throw std::logic_error("a form's parts are out of order");
        const PartClass partClass = ClassOf(row);
        HWND part = CreateWindowExW(partClass.extendedStyle, partClass.name, row.text, partClass.style, 0, 0, 0, 0,
                                    parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstPartId + row.part)),
                                    GetModuleHandleW(nullptr), this);
        if (part == nullptr) throw std::runtime_error("cannot create a part of a window");
        parts_[index] = part;
        switch (row.kind) {
            case PartKind::Panel:
                brushes_[index].reset(CreateSolidBrush(row.look.colour));
                parent = part;
                break;
            case PartKind::Picture:
                // Drawn once the form's DPI is known.
                pictures_[index].picture = row.look.picture;
                break;
            default:
                break;
        }
        // Labels and pictures are painted on what they lie on, beneath
        // every part that is a window of its own, as a form designer's
        // graphic parts are.
        if (row.kind == PartKind::Label || row.kind == PartKind::Picture)
            SetWindowPos(part, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (row.look.tooltip != nullptr && tooltip_ != nullptr) {
            TTTOOLINFOW tool{};
            tool.cbSize = sizeof tool;
            tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
            tool.hwnd = parent;
            tool.uId = reinterpret_cast<UINT_PTR>(part);
            tool.lpszText = const_cast<wchar_t*>(row.look.tooltip);
            SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        }
    }
}

void Form::ApplyDpi(UINT dpi, const POINT* position) {
    scale_ = DpiScale(dpi);

    // The parts take their new fonts before the old ones are deleted.
    UniqueFont windowFont = CreateFontFor({}, design_.windowFont, scale_);
    std::vector<UniqueFont> fonts(parts_.size());
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        const FontLook& look = design_.parts[index].look.font;
        if (!look.IsWindowFont()) fonts[index] = CreateFontFor(look, design_.windowFont, scale_);
        const HFONT font = fonts[index] ? fonts[index].get() : windowFont.get();
        SendMessageW(parts_[index], WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    windowFont_ = std::move(windowFont);
    fonts_ = std::move(fonts);

    // Each part lies on the latest panel before it, or on the form.
    POINT origin{0, 0};
    for (std::size_t index = 0; index < parts_.size(); ++index) {
        const PartRow& row = design_.parts[index];
        SetWindowPos(parts_[index], nullptr, scale_(row.left - origin.x), scale_(row.top - origin.y),
                     scale_(row.width), scale_(row.height), SWP_NOZORDER | SWP_NOACTIVATE);
        if (row.kind == PartKind::Panel) origin = POINT{row.left, row.top};
    }
    // Each picture drawn for the new DPI, where its drawing changes.
    if (PictureDpiFor(scale_.dpi()) != pictureDpi_) {
        pictureDpi_ = PictureDpiFor(scale_.dpi());
        for (std::size_t index = 0; index < parts_.size(); ++index)
            if (pictures_[index].picture != 0) ShowPicture(index);
    }

    // The outer size for the new DPI is the client area with the system's
    // frame for it; where the frame drawn differs (Wine keeps the frame of
    // the process's DPI), the outer size follows so the client area holds.
    const int clientWidth = scale_(design_.clientWidth), clientHeight = scale_(design_.clientHeight);
    outerSize_ = OuterSizeFor(clientWidth, clientHeight, kFormStyle, kFormExtendedStyle, scale_.dpi());
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (position == nullptr) flags |= SWP_NOMOVE;
    SetWindowPos(handle(), nullptr, position ? position->x : 0, position ? position->y : 0, outerSize_.cx,
                 outerSize_.cy, flags);
    RECT client;
    GetClientRect(handle(), &client);
    if (client.right != clientWidth || client.bottom != clientHeight) {
        outerSize_.cx += clientWidth - client.right;
        outerSize_.cy += clientHeight - client.bottom;
        SetWindowPos(handle(), nullptr, 0, 0, outerSize_.cx, outerSize_.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    RedrawWindow(handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
}

void Form::Show() {
    MakeParts();
    // Centring needs the final size, so it follows MakeParts, and it happens once so that a later
    // Show leaves the form where the user moved it. On a monitor from 1920 to 3840, a window 600
    // wide starts at 1920 + (1920 - 600) / 2 = 2580.
    if (!shownBefore_) {
        shownBefore_ = true;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        GetMonitorInfoW(MonitorFromWindow(handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
        RECT rect;
        GetWindowRect(handle(), &rect);
        const RECT& screen = monitor.rcMonitor;
        SetWindowPos(handle(), nullptr, screen.left + (screen.right - screen.left - (rect.right - rect.left)) / 2,
                     screen.top + (screen.bottom - screen.top - (rect.bottom - rect.top)) / 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(handle(), SW_SHOW);
    SetForegroundWindow(handle());
}

void Form::Hide() {
    ShowWindow(handle(), SW_HIDE);
}

void Form::Close() {
    // Sent rather than posted, so the close handler has run by the time this returns.
    SendMessageW(handle(), WM_CLOSE, 0, 0);
}

void Form::SetPartTooltip(int part, const std::u16string& text) {
    if (tooltip_ == nullptr) return;
    const HWND window = PartWindow(part);
    std::wstring lines(text.begin(), text.end());
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = GetParent(window);
    tool.uId = reinterpret_cast<UINT_PTR>(window);
    // Asked with no text buffer, the tooltip tells whether it has the tool
    // without copying the tool's text anywhere.
    const bool present = SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)) != FALSE;
    // The query writes into the structure, so the flags are set again before it is reused.
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.lpszText = lines.data();
    if (text.empty()) {
        if (present) SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        return;
    }
    // A width to wrap at makes the tooltip show its lines as lines.
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, scale_(480));
    SendMessageW(tooltip_, present ? TTM_UPDATETIPTEXTW : TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Form::SetPartPicture(int part, int picture) {
    MakeParts();
    const auto index = static_cast<std::size_t>(part);
    const int wanted = picture != 0 ? picture : design_.parts[index].look.picture;
    if (pictures_.at(index).picture == wanted) return;
    pictures_[index].picture = wanted;
    ShowPicture(index);
}

void Form::ShowPicture(std::size_t index) {
    UniqueBitmap bitmap = LoadPicture(pictures_[index].picture, scale_.dpi());
    SetPicture(parts_[index], bitmap.get());
    // The drawing shown before goes only now that its part no longer draws it.
    pictures_[index].bitmap = std::move(bitmap);
}

void Form::OnClick(int) {}

void Form::OnClose() {}

void Form::OnDropFile(const std::u16string&) {}

// False lets HandleMessage pass the command on to DefWindowProcW, which carries out moving,
// closing and the rest.
bool Form::OnSystemCommand(UINT) { return false; }

bool Form::OnShortcut(const MSG&) { return false; }

// Only panels have a brush of their own; any other window gets the form's.
HBRUSH Form::BackgroundOf(HWND window) const {
    for (std::size_t index = 0; index < parts_.size(); ++index)
        if (parts_[index] == window && brushes_[index]) return brushes_[index].get();
    return background_.get();
}

LRESULT Form::PartColours(HDC dc, HWND control) const {
    const int id = GetDlgCtrlID(control) - kFirstPartId;
    // The handle is compared as well as the number, so a foreign control whose identifier falls in
    // the range is not given a part's colours.
    if (id < 0 || static_cast<std::size_t>(id) >= parts_.size() || parts_[static_cast<std::size_t>(id)] != control)
        return reinterpret_cast<LRESULT>(background_.get());
    const PartRow& row = design_.parts[static_cast<std::size_t>(id)];
    SetTextColor(dc, row.look.colour == kSystemColour ? GetSysColor(COLOR_WINDOWTEXT) : row.look.colour);
    // A read-only edit asks for its colours with WM_CTLCOLORSTATIC, as a label does, so the row's
    // kind has to tell them apart, not the message.
    if (row.kind == PartKind::Edit) {
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    // Labels, buttons and pictures stand on the colour of what they lie on.
    const HBRUSH background = BackgroundOf(GetParent(control));
    // The colour is read back from the brush, so the text's background matches the area around it.
    // The control does not delete the returned brush; the form still owns it.
    LOGBRUSH colour{};
    GetObjectW(background, sizeof colour, &colour);
    SetBkColor(dc, colour.lbColor);
    SetBkMode(dc, row.look.transparent ? TRANSPARENT : OPAQUE);
    return reinterpret_cast<LRESULT>(background);
}

LRESULT CALLBACK Form::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Form* form = FormOf(window, message, lParam);
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        // The window is going away, whoever destroyed it. Clearing the pointer cuts off later
        // messages, and releasing the handle stops the destructor from destroying the window
        // twice; within the destructor's own reset it is already empty.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        (void)form->window_.release();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return form->HandleMessage(window, message, wParam, lParam);
    } catch (...) {
        // An exception must not unwind through the system code that called this procedure, so it
        // is reported here and the message counts as handled.
        form->application_.ShowException(std::current_exception());
        return 0;
    }
}

LRESULT CALLBACK Form::PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Form* form = FormOf(window, message, lParam);
    if (form == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    try {
        switch (message) {
            case WM_ERASEBKGND:
                // Its own colour, never the theme's parent background.
                return Erase(window, reinterpret_cast<HDC>(wParam), form->BackgroundOf(window));
            case WM_COMMAND:
            case WM_NOTIFY:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORBTN:
                // Controls notify their direct parent, which is the panel, so their messages are
                // handled as if sent to the form.
                return form->HandleMessage(form->handle(), message, wParam, lParam);
        }
        return DefWindowProcW(window, message, wParam, lParam);
    } catch (...) {
        form->application_.ShowException(std::current_exception());
        return 0;
    }
}

LRESULT Form::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            // BN_CLICKED is zero, and menu commands carry zero there too; a non-null lParam shows
            // that a control sent it. IDOK, which is 1, would give part -99 and is dropped by the
            // range check.
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                const int part = LOWORD(wParam) - kFirstPartId;
                if (part >= 0 && static_cast<std::size_t>(part) < parts_.size()) OnClick(part);
            }
            return 0;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORBTN:
            return PartColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_ERASEBKGND:
            return Erase(window, reinterpret_cast<HDC>(wParam), background_.get());
        case WM_GETMINMAXINFO: {
            // Smallest and largest size are the one fixed size.
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize = limits->ptMaxTrackSize = POINT{outerSize_.cx, outerSize_.cy};
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            // Only the corner is taken from the suggested rectangle; ApplyDpi works out the size
            // itself.
            const POINT position{suggested->left, suggested->top};
            ApplyDpi(LOWORD(wParam), &position);
            return 0;
        }
        case WM_SYSCOMMAND:
            // The system uses the low four bits itself, so 0xF023 must still compare equal to
            // SC_MINIMIZE, 0xF020.
            if ((wParam & 0xFFF0) == SC_MINIMIZE) {
                application_.Minimize();
                return 0;
            }
            if (OnSystemCommand(static_cast<UINT>(wParam & 0xFFF0))) return 0;
            break;
        case WM_DROPFILES: {
            const std::u16string path = FirstDroppedFile(reinterpret_cast<HDROP>(wParam));
            if (!path.empty()) OnDropFile(path);
            return 0;
        }
        case WM_ACTIVATE:
            if (LOWORD(wParam) == WA_INACTIVE) {
                const HWND focus = GetFocus();
                // IsChild also accepts controls inside panels; focus in another window leaves the
                // remembered part as it was.
                if (focus != nullptr && IsChild(window, focus)) focus_ = focus;
            } else {
                // With nothing remembered, or that window gone, the first tab stop is used.
                // Returning without DefWindowProcW matters, as it would put the focus on the form
                // itself.
                if (focus_ == nullptr || !IsWindow(focus_)) focus_ = GetNextDlgTabItem(window, nullptr, FALSE);
                if (focus_ != nullptr) SetFocus(focus_);
            }
            return 0;
        case WM_CLOSE:
            // The handler runs before the program ends or the form hides. DefWindowProcW is not
            // called, since it would destroy the window, and a hidden form must be able to show
            // again.
            OnClose();
            if (application_.mainForm() == this)
                application_.Terminate();
            else
                Hide();
            return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace quenlow::win32
