#include "inspect/dump/WholeInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "inspect/dump/DumpReport.h"
#include "tests/support/DumpImages.h"
#include "tests/support/TempFolder.h"
#ifndef _WIN32
#include "tests/support/Nodes.h"
#endif

namespace quenlow {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;

// What every command refuses to take as a whole input, each said after the
// path; a file of the limit is read to its last byte.
TEST(WholeInput, RefusesWhatIsNoImageFileAndReadsOneOfTheLimitWhole) {
    testing::TempFolder folder;
    const Bytes limit = testing::Noise(kDumpReadLimit, 3);
    const fs::path atLimit = folder.Write("limit.img", limit);
    EXPECT_EQ(ReadWholeInput(atLimit.u16string()), limit);

    fs::create_directory(folder / "roms");
    const fs::path over = folder.Write("over.img", testing::Noise(kDumpReadLimit + 1, 4));
    struct Case {
        const char* what;
        fs::path path;
        std::string said;
    };
    std::vector<Case> cases{
        {"a folder", folder / "roms", " is a folder, not a file."},
        {"nothing", folder / "missing.img", ": no such file or folder"},
        {"a file larger than any image", over, " is larger than 2 MiB, more than any TOS ROM image."},
    };
#ifndef _WIN32
    if (testing::MakeNode(testing::NodeKind::Fifo, folder / "pipe.img"))
        cases.push_back({"a FIFO", folder / "pipe.img",
                         " is no regular file (a pipe or a device): save the image to a file first."});
#endif
    for (const auto& c : cases) {
        try {
            ReadWholeInput(c.path.u16string());
            ADD_FAILURE() << c.what << " is taken";
        } catch (const UnreadableInput& refusal) {
            EXPECT_EQ(refusal.what(), c.path.string() + c.said) << c.what;
        }
    }
}

}  // namespace
}  // namespace quenlow
