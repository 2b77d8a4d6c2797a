/*
 * Runs the dialog without opening a real one: each test replaces its chooser with a function that
 * records the settings it was handed and writes back a scripted answer. The test and the chooser
 * share one ChooserScript by reference, so a test sets the answer before Execute and reads the
 * seen fields afterwards.
 */
#include "win32/OpenFileDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace quenlow::win32 {
namespace {

// What a stand-in chooser was handed, and what it answers.
struct ChooserScript {
    bool confirm = true;
    std::wstring path;       // written into the file-name buffer
    DWORD filterIndex = 1;   // written back as the dialog does
    std::wstring seenFile;   // the file-name buffer's text at the opening
    DWORD seenFilterIndex = 0;
    std::wstring seenFolder;
};

// The returned function refers to `script` instead of copying it, so the script must outlive the
// last Execute that uses it.
OpenFileDialog::Chooser Scripted(ChooserScript& script) {
    return [&script](OPENFILENAMEW& settings) {
        script.seenFile = settings.lpstrFile;
        script.seenFilterIndex = settings.nFilterIndex;
        // A std::wstring cannot be made from a null pointer, so a missing folder is recorded as a
        // marker text.
        script.seenFolder = settings.lpstrInitialDir != nullptr ? settings.lpstrInitialDir : L"(none)";
        // Copies the terminating null too. The path is written even when the script cancels, which
        // lets a test see that a cancelled choice is dropped.
        std::wmemcpy(settings.lpstrFile, script.path.c_str(), script.path.size() + 1);
        settings.nFilterIndex = script.filterIndex;
        return script.confirm;
    };
}

TEST(OpenFileDialog, RemembersTheFileAndFilterOnlyAfterAConfirmedChoice) {
    OpenFileDialog dialog(u"ROM Image files|*.img|All files|*.*", u"img");
    ChooserScript script;
    dialog.chooser = Scripted(script);
    // A row's expected opening state comes from the last confirmed row above it. The third row
    // answers x.rom with filter 1 but cancels, so the fourth still opens with tos.img and filter
    // 2.
    const struct {
        const char* label;
        bool confirm;
        const wchar_t* path;
        DWORD filterIndex;
        const wchar_t* fileOpenedWith;
        DWORD filterOpenedWith;
    } steps[] = {
        {"first opening, cancelled", false, L"C:\\roms\\typed.img", 2, L"", 1},
        {"second opening, confirmed", true, L"C:\\roms\\tos.img", 2, L"", 1},
        {"third opening, cancelled", false, L"C:\\other\\x.rom", 1, L"C:\\roms\\tos.img", 2},
        {"fourth opening, confirmed", true, L"D:\\emutos.rom", 1, L"C:\\roms\\tos.img", 2},
        {"fifth opening", false, L"", 1, L"D:\\emutos.rom", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        script.confirm = step.confirm;
        script.path = step.path;
        script.filterIndex = step.filterIndex;
        EXPECT_EQ(dialog.Execute(nullptr), step.confirm);
        EXPECT_EQ(script.seenFile, step.fileOpenedWith);
        EXPECT_EQ(script.seenFilterIndex, step.filterOpenedWith);
    }
}

TEST(OpenFileDialog, AnEmptyInitialFolderLeavesTheChoiceToTheSystem) {
    OpenFileDialog dialog(u"All files|*.*", u"");
    ChooserScript script;
    dialog.chooser = Scripted(script);
    dialog.Execute(nullptr);
    EXPECT_EQ(script.seenFolder, L"(none)");
    dialog.initialFolder = u"C:\\roms";
    dialog.Execute(nullptr);
    EXPECT_EQ(script.seenFolder, L"C:\\roms");
}

TEST(OpenFileDialog, APathLongerThanMaxPathComesBackWhole) {
    OpenFileDialog dialog(u"All files|*.*", u"");
    ChooserScript script;
    dialog.chooser = Scripted(script);
    // The prefix has 6 characters and each folder adds 26, so the loop stops at 30010 and the file
    // name makes it 30018, under the 32767 that Windows allows.
    std::wstring longPath = L"\\\\?\\C:";
    while (longPath.size() < 30000) longPath += L"\\a folder with a long name";
    longPath += L"\\tos.img";
    script.path = longPath;
    ASSERT_TRUE(dialog.Execute(nullptr));
    // The text comparison below stops at the first null, so only the size shows padding left
    // behind it.
    EXPECT_EQ(dialog.fileName.size(), longPath.size());
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(dialog.fileName.c_str())), longPath);
    // And the next opening starts from it, uncut.
    script.confirm = false;
    dialog.Execute(nullptr);
    EXPECT_EQ(script.seenFile, longPath);
}

}  // namespace
}  // namespace quenlow::win32
