/*
 * Checks what happens when a form's click handler throws, and what closing a form does to the
 * program. Forms built from small constant designs rethrow a stored exception on each click; the
 * application asks the describer it was given for the text and shows it in a message box. A
 * watcher answers that box while the test's own thread is held inside the click.
 */
#include "win32/Application.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/GuiTesting.h"
#include "win32/Form.h"

namespace quenlow::win32 {
namespace {

using testing::AnswerMessageBox;
using testing::DialogWatcher;
using testing::SeenBox;

// The values double as row positions, and in both designs the button is the last row. The error
// box test relies on this to find it.
enum { kPanel, kButtonOnPanel };
constexpr PartRow kPanelParts[] = {
    {kPanel, PartKind::Panel, 0, 0, 200, 100, L"", {.colour = RGB(0, 255, 0)}},
    {kButtonOnPanel, PartKind::Button, 10, 10, 80, 30, L"Fail", {}},
};
enum { kButtonOnForm };
constexpr PartRow kFormParts[] = {
    {kButtonOnForm, PartKind::Button, 10, 10, 80, 30, L"Fail", {}},
};
constexpr FormDesign kWithPanel{L"TFailingWithPanel", L"With panel", 200, 100, kSystemColour, {L"MS Sans Serif", 11},
                                kPanelParts};
constexpr FormDesign kWithoutPanel{L"TFailing", L"Without panel", 200, 100, kSystemColour, {L"MS Sans Serif", 11},
                                   kFormParts};

// A program's own kind of failure, which only the program's describer knows.
struct ProgramFailure {
    std::u16string text;
};

// Rethrowing is the way to get the exception's type back from the pointer. Anything but a
// ProgramFailure goes on to FailureText. The pointer must not be null.
std::u16string DescribeProgramFailure(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ProgramFailure& known) {
        return known.text;
    } catch (...) {
        return FailureText(std::current_exception());
    }
}

// A form whose one button fails with the given exception, every time.
class FailingForm : public Form {
public:
    // `failure` may be null as long as the button is not clicked.
    FailingForm(Application& application, const FormDesign& design, std::exception_ptr failure)
        : Form(application, design), failure_(std::move(failure)) {}

    int clicks = 0;

private:
    void OnClick(int) override {
        // Counted before the throw, so a failed click still counts.
        ++clicks;
        // The pointer keeps the exception alive, so the same one can be thrown again on a later
        // click.
        std::rethrow_exception(failure_);
    }

    std::exception_ptr failure_;
};

// The expected texts show the punctuation rule: "File access denied" gains a full stop, while
// texts ending in a full stop or a closing parenthesis, such as "I/O error (32)", stay as they
// are.
TEST(ApplicationErrorBox, AFailedHandlerShowsTheBoxAndTheProgramGoesOn) {
    const struct {
        const char* label;
        const FormDesign& design;
        std::exception_ptr failure;
        const wchar_t* shown;
    } cases[] = {
        {"program's failure, on a panel", kWithPanel, std::make_exception_ptr(ProgramFailure{u"File access denied"}),
         L"File access denied."},
        {"program's failure, on the form", kWithoutPanel, std::make_exception_ptr(ProgramFailure{u"File access denied"}),
         L"File access denied."},
        {"text ending in a full stop", kWithoutPanel,
         std::make_exception_ptr(ProgramFailure{u"Cannot open file \"a.img\". Access is denied."}),
         L"Cannot open file \"a.img\". Access is denied."},
        {"text ending in a closing parenthesis", kWithPanel,
         std::make_exception_ptr(ProgramFailure{u"I/O error (32)"}), L"I/O error (32)"},
        {"other exception", kWithPanel, std::make_exception_ptr(std::runtime_error("cannot create a font")),
         L"cannot create a font."},
    };
    Application application(0, &DescribeProgramFailure);
    application.SetTitle(u"Quenlow");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FailingForm form(application, c.design, c.failure);
        // Not shown at any point, so that the box can be checked to disable hidden forms as well.
        FailingForm other(application, kWithoutPanel, c.failure);
        form.Show();
        // The last part is the button: index 1 with the panel, index 0 without it.
        const HWND button = form.PartWindow(static_cast<int>(c.design.parts.size()) - 1);

        std::vector<SeenBox> seen;
        {
            const DialogWatcher watcher({
                [&](HWND box) { seen.push_back(AnswerMessageBox(box, {form.handle(), other.handle()})); },
                [&](HWND box) { seen.push_back(AnswerMessageBox(box, {})); },
            });
            SendMessageW(button, BM_CLICK, 0, 0);
            // SendMessageW has returned, so the first box is closed and the form must be usable
            // again.
            EXPECT_TRUE(IsWindowVisible(form.handle()));
            EXPECT_TRUE(IsWindowEnabled(form.handle()));
            // The program goes on: the same handler runs and fails again.
            SendMessageW(button, BM_CLICK, 0, 0);
        }
        EXPECT_EQ(form.clicks, 2);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].text, c.shown);
        EXPECT_EQ(seen[0].caption, L"Quenlow");
        EXPECT_TRUE(seen[0].errorIcon);
        EXPECT_TRUE(seen[0].onlyOk);
        // Modal to the program's windows, hidden ones included.
        EXPECT_TRUE(seen[0].enabledWindows.empty());
        EXPECT_EQ(seen[1].text, c.shown);
        EXPECT_TRUE(IsWindowEnabled(other.handle()));
    }
}

// The form made first counts as the main form, even though it is not shown and the other one is.
// No button is clicked, so null failures will do.
TEST(ApplicationMainForm, ClosingTheMainFormEndsTheLoopAndClosingAnotherHidesIt) {
    Application application;
    FailingForm main(application, kWithoutPanel, nullptr);
    FailingForm other(application, kWithPanel, nullptr);
    other.Show();
    other.Close();
    EXPECT_FALSE(IsWindowVisible(other.handle()));
    EXPECT_FALSE(application.terminated());
    main.Close();
    EXPECT_TRUE(application.terminated());
    MSG quit;
    // Besides proving that the quit message was posted, this takes it off the thread's queue,
    // where it would end a later message loop at once.
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace quenlow::win32
