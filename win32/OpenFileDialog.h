#pragma once

#include <windows.h>

#include <commdlg.h>

#include <functional>
#include <string>

namespace quenlow::win32 {

// The system's dialog for choosing a file to open, with the settings it
// keeps between openings: the filter entry and the file name are remembered
// only after a confirmed choice; a cancelled dialog changes nothing.
class OpenFileDialog {
public:
    // What shows the dialog: GetOpenFileNameW, or a stand-in in tests.
    using Chooser = std::function<bool(OPENFILENAMEW&)>;

    // The file-name buffer holds this many characters, so that no long path
    // is cut.
    static constexpr DWORD kFileNameCapacity = 32768;

    // `filter` pairs descriptions and patterns, all separated by '|'.
    OpenFileDialog(std::u16string filter, std::u16string defaultExtension);

    std::u16string initialFolder;  // set by the caller before every opening
    std::u16string fileName;       // the full path last confirmed; empty before
    DWORD filterIndex = 1;         // the filter entry, from 1
    Chooser chooser;

    // Shows the dialog modally to `owner`; true when the user confirmed a file,
    // whose full path is then in fileName.
    bool Execute(HWND owner);

private:
    std::u16string filter_;  // the pairs, each text ended by a NUL
    std::u16string defaultExtension_;
};

}  // namespace quenlow::win32
