#include "inspect/system/OutputFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "inspect/system/OutputFilesSeams.h"
#include "tests/support/TempFolder.h"

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::TempFolder;

// An input named another way (through "." here) is still the input: the
// whole set is refused before anything is written, permission to replace or
// not.
TEST(WriteConfirmed, NoSetIsWrittenOverAnInputWhateverMayBeReplaced) {
    TempFolder folder;
    const Bytes input(64, 0x11), output(64, 0x22);
    const fs::path read = folder.Write("tos.img", input);
    for (const bool replace : {false, true}) {
        EXPECT_THROW(WriteConfirmed({{(folder / "tos-HI.bin").u16string(), output},
                                     {(folder / "." / "tos.img").u16string(), output}},
                                    {.replace = replace, .inputs = {read.u16string()}}),
                     WriteError)
            << replace;
        EXPECT_EQ(testing::NamesIn(folder.path()), std::vector<std::string>{"tos.img"}) << replace;
        EXPECT_EQ(testing::ReadFile(read), input) << replace;
    }
}

fs::path changedOnDisk;

// A disk that keeps one byte less of the file than it was given.
void CutWhenInPlace(detail::WriteStep step, std::size_t) {
    if (step == detail::WriteStep::Committed) fs::resize_file(changedOnDisk, fs::file_size(changedOnDisk) - 1);
}

// Only the file that does not hold what was written is named; the rest of
// the set is in place and counts as written.
TEST(WriteConfirmed, NamesEachFileThatDoesNotReadBackAsWritten) {
    TempFolder folder;
    const Bytes hi(64, 0x11), lo(64, 0x22);
    const fs::path hiPath = folder / "tos-HI.bin", loPath = folder / "tos-LO.bin";
    changedOnDisk = loPath;
    struct SeamsSet {
        SeamsSet() { detail::SetWriteSeams({CutWhenInPlace}); }
        ~SeamsSet() { detail::SetWriteSeams({}); }
    } const seams;
    try {
        WriteConfirmed({{hiPath.u16string(), hi}, {loPath.u16string(), lo}}, {});
        ADD_FAILURE() << "a file cut short is confirmed";
    } catch (const UnconfirmedWrite& unconfirmed) {
        EXPECT_EQ(unconfirmed.paths(), std::vector<std::u16string>{loPath.u16string()});
    }
    EXPECT_EQ(testing::ReadFile(hiPath), hi);
    EXPECT_EQ(testing::ReadFile(loPath), Bytes(63, 0x22));
}

}  // namespace
}  // namespace quenlow
