#include "cli/ConsoleFrontEnd.h"

#include <cstdint>
#include <memory>

#include "cli/FolderImages.h"
#include "cli/ReportFormats.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/Text.h"
#include "quenlow/Version.h"

namespace quenlow {
namespace {

constexpr char kUsage[] =
    "usage: quenlow-cli [--json | --csv] [--recursive] FILE|FOLDER...\n"
    "Shows the details of Atari TOS and EmuTOS ROM images and what each is as a dump:\n"
    "its kind and machine, video and country code, the EmuTOS version, Atari's ROM\n"
    "checksums, the known dumps it matches, what is wrong with it and how to mend\n"
    "it, and its CRC-32, MD5 and SHA-1. A file larger than 2 MiB is not hashed.\n"
    "  --json           print one JSON array with an object per file\n"
    "  --csv            print a header row, then one row per file\n"
    "  -r, --recursive  look in the folders below a folder too, never following\n"
    "                   links to folders\n"
    "  --help           print this text\n"
    "  --version        print the program's version\n"
    "A folder stands for the files in it named *.img, *.rom or *.bin (any case),\n"
    "in the order of their names, case aside. Known dumps come from the catalogue\n"
    "built into the program from data/known-dumps.tsv, whose rows name their\n"
    "sources (MAME, Batocera, EmuTOS collections and others).\n"
    "Exit status: 0 when every file loaded, 1 when a load failed or a folder held\n"
    "no image, 2 for a wrong command line.\n";

struct CommandLine {
    ReportFormat format = ReportFormat::Text;
    bool recursive = false;
    std::vector<std::u16string> paths;
};

// One run over the command line's files, through the program's one
// inspection state and one buffer for the dump report's reads.
class Run {
public:
    Run(const CommandLine& command, std::ostream& out, std::ostream& err)
        : command_(command), err_(err), writer_(MakeReportWriter(command.format, out)) {}

    // Returns the exit status.
    int Over(const std::vector<std::u16string>& paths) {
        for (const auto& path : paths) {
            if (IsFolder(path)) {
                Folder(path);
            } else {
                File(path);
            }
        }
        writer_->Finish();
        return allReported_ ? 0 : 1;
    }

private:
    void Folder(const std::u16string& folder) {
        bool allRead = true;
        const auto images = ImagesInFolder(folder, command_.recursive, [&](const std::u16string& unreadable, const InspectError& error) {
            allRead = false;
            Fail(unreadable, "cannot read the folder: " + Utf8(WithFullStop(error.text())));
        });
        if (images.empty() && allRead) {
            allReported_ = false;
            err_ << "quenlow-cli: " << Utf8(folder) << ": no ROM image (*.img, *.rom, *.bin) in this folder"
                 << (command_.recursive ? " or below it" : "") << '\n';
        }
        for (const auto& image : images) File(image);
    }

    void File(const std::u16string& path) {
        InspectionState& state = ProgramInspection();
        try {
            LoadRomFile(state, path);
            const DumpReport dump = ReportDumpOfFile(path, buffer_);
            writer_->Loaded(path, state.fields, dump);
        } catch (const InspectError& error) {
            const std::string text = Utf8(WithFullStop(error.text()));
            Fail(path, text);
            writer_->Failed(path, text);
        }
    }

    void Fail(const std::u16string& path, const std::string& text) {
        allReported_ = false;
        err_ << "quenlow-cli: " << Utf8(path) << ": " << text << '\n';
    }

    const CommandLine& command_;
    std::ostream& err_;
    std::unique_ptr<ReportWriter> writer_;
    std::vector<std::uint8_t> buffer_;
    bool allReported_ = true;
};

}  // namespace

int RunConsoleFrontEnd(const std::vector<std::u16string>& arguments, std::ostream& out, std::ostream& err) {
    CommandLine command;
    bool optionsEnded = false;
    bool formatChosen = false;
    for (const auto& argument : arguments) {
        if (optionsEnded || argument.empty() || argument[0] != u'-' || argument == u"-") {
            command.paths.push_back(argument);
        } else if (argument == u"--") {
            optionsEnded = true;
        } else if (argument == u"--json" || argument == u"--csv") {
            const ReportFormat format = argument == u"--json" ? ReportFormat::Json : ReportFormat::Csv;
            if (formatChosen && command.format != format) {
                err << "quenlow-cli: --json and --csv cannot be given together\n" << kUsage;
                return 2;
            }
            command.format = format;
            formatChosen = true;
        } else if (argument == u"--recursive" || argument == u"-r") {
            command.recursive = true;
        } else if (argument == u"--help") {
            out << kUsage;
            return 0;
        } else if (argument == u"--version") {
            out << "quenlow-cli " << QUENLOW_VERSION << '\n';
            return 0;
        } else {
            err << "quenlow-cli: unknown option " << Utf8(argument) << '\n' << kUsage;
            return 2;
        }
    }
    if (command.paths.empty()) {
        err << kUsage;
        return 2;
    }
    return Run(command, out, err).Over(command.paths);
}

}  // namespace quenlow
