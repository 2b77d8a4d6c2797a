#include "cli/ConsoleFrontEnd.h"

#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/AuditCommand.h"
#include "cli/CommandLine.h"
#include "cli/CompareCommand.h"
#include "cli/ReportFormats.h"
#include "cli/WorkbenchCommands.h"
#include "inspect/collection/ArchiveReading.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/system/FileServices.h"
#include "inspect/system/FolderImages.h"
#include "inspect/system/FolderListing.h"
#include "inspect/system/InspectError.h"
#include "inspect/system/PathParts.h"
#include "inspect/system/ReadFailure.h"
#include "inspect/header/LoadSequence.h"
#include "inspect/system/Text.h"
#include "quenlow/Version.h"

namespace quenlow {
namespace {

// Who runs each command the first word of a command line names.
struct CommandRunner {
    CommandId command;
    std::optional<int> (*run)(const Catalogue& catalogue, const std::vector<std::u16string>& arguments, TextOutput& out,
                              TextOutput& err);
};

constexpr CommandRunner kCommands[] = {
    {CommandId::Split, RunWorkbenchCommand}, {CommandId::Join, RunWorkbenchCommand},
    {CommandId::Repair, RunWorkbenchCommand}, {CommandId::FixCrc, RunWorkbenchCommand},
    {CommandId::Set, RunWorkbenchCommand},
    {CommandId::Compare, RunCompareCommand},  {CommandId::Audit, RunAuditCommand},
    {CommandId::Dat, RunAuditCommand},
};

// The shells of Windows hand * and ? to the program; those of POSIX systems
// expand them before, and a name that still holds one is a name.
#ifdef _WIN32
constexpr bool kExpandsPatterns = true;
#else
constexpr bool kExpandsPatterns = false;
#endif

// A time the window's date field cannot hold, which the console's report
// goes on past, told as a failure is.
LoadFailure TimeFailure(const InspectError& error) {
    return {Utf8(WithFullStop(error.text())), "its time is outside 1980-2107"};
}

// How the console tells a failure: the cause first where there is one.
std::string Told(const LoadFailure& failure) {
    return failure.cause.empty() ? failure.error : failure.cause + ": " + failure.error;
}

struct CommandLine {
    ReportFormat format = ReportFormat::Text;
    bool recursive = false;
    std::vector<std::u16string> paths;
};

// Throws OutputFailure when `out` has failed. Its reason is errno's, which
// the writing cleared first, so that a stream that fails without a system
// call is not given an older call's error.
void CheckWritten(const TextOutput& out) {
    if (out.Failed()) throw OutputFailure(errno);
}

// The text of the exception being handled, whatever its type.
std::string CurrentFailure() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "a failure of an unknown kind";
    }
}

// One run over the command line's files, through the program's one
// inspection state and one buffer for the dump report's reads.
class Run {
public:
    Run(const Catalogue& catalogue, const CommandLine& command, TextOutput& out, TextOutput& err)
        : catalogue_(catalogue), command_(command), out_(out), err_(err) {
        Write([&] { writer_ = MakeReportWriter(command.format, out); });
    }

    // Returns the exit status; throws OutputFailure when the report cannot be
    // written.
    int Over(const std::vector<std::u16string>& paths) {
        try {
            for (const auto& path : paths) {
                if (IsFolder(path)) {
                    Folder(path);
                } else if (kExpandsPatterns && IsPattern(path)) {
                    Pattern(path);
                } else {
                    File(path, false);
                }
            }
        } catch (const OutputFailure&) {
            throw;
        } catch (...) {
            // No one file's failure: the run stops here, but what it reported
            // is finished, so that a JSON array is closed.
            allReported_ = false;
            err_ << "quenlow-cli: " << CurrentFailure() << '\n';
        }
        Write([&] { writer_->Finish(); });
        return allReported_ ? 0 : 1;
    }

private:
    void Folder(const std::u16string& folder) {
        bool allRead = true;
        const auto images = ImagesInFolder(folder, command_.recursive, [&](const std::u16string& unreadable, const InspectError& error) {
            allRead = false;
            // Whether it is a folder is known; what else keeps it closed may be.
            const PathTrouble trouble = TroubleWith(unreadable);
            const LoadFailure failure{Utf8(WithFullStop(error.text())),
                                      trouble == PathTrouble::Folder ? "" : PlainCause(trouble)};
            Fail(unreadable, "cannot read the folder: " + Told(failure));
        });
        if (images.empty() && allRead) {
            allReported_ = false;
            err_ << "quenlow-cli: " << ShownName(folder) << ": no ROM image (*.img, *.rom, *.bin) or archive in this folder"
                 << (command_.recursive ? " or below it" : "") << '\n';
        }
        for (const auto& image : images) File(image, true);
    }

    void Pattern(const std::u16string& pattern) {
        std::vector<std::u16string> files;
        try {
            files = FilesMatching(pattern);
        } catch (const InspectError& error) {
            Fail(pattern, "cannot read the folder: " + Utf8(WithFullStop(error.text())));
            return;
        }
        if (files.empty()) Fail(pattern, "no file matches this pattern");
        for (const auto& file : files) File(file, true);
    }

    // Anything the file's load or report throws is that file's failure; a
    // system's digest library that refuses fails one file, not the run.
    void File(const std::u16string& path, bool found) {
        InspectionState& state = ProgramInspection();
        std::u16string failure;
        try {
            if (IsArchiveFile(path)) {
                Archive(path);
                return;
            }
            // The window refuses a time its date field cannot hold; the
            // console reports the file all the same and says so.
            const std::optional<InspectError> timeFailure = LoadRomFileAnyTime(state, path, FileSharing::Readers);
            const DumpReport dump = ReportDumpAfterLoad(catalogue_, state, buffer_);
            if (!timeFailure) {
                Write([&] { writer_->Loaded(path, state.fields, dump, found); });
                return;
            }
            const LoadFailure passedOver = TimeFailure(*timeFailure);
            Tell(path, Told(passedOver));
            Write([&] { writer_->Loaded(path, state.fields, dump, found, &passedOver); });
            return;
        } catch (const OutputFailure&) {
            throw;
        } catch (const InspectError& error) {
            failure = error.text();
        } catch (const std::exception& error) {
            failure = Utf16(error.what());
        }
        const LoadFailure told{Utf8(WithFullStop(failure)), PlainCause(TroubleWith(path))};
        Fail(path, Told(told));
        Write([&] { writer_->Failed(path, told); });
    }

    // Each member of an archive as a file of its own: its name is the
    // member's, its time the archive's, told once where the window's date
    // field cannot hold it. An archive inside is not opened.
    void Archive(const std::u16string& path) {
        const std::optional<LocalDateTime> time = LastWriteTime(path);
        std::optional<LoadFailure> passedOver;
        if (const auto timeFailure = RomDateOf(time).failure) {
            passedOver = TimeFailure(*timeFailure);
            Tell(path, Told(*passedOver));
        }
        ArchiveReader archive(path);
        while (const ArchiveMember* member = archive.Next()) {
            const std::string where = ShownName(path) + ": " + ShownName(member->name) + ": ";
            if (member->content == MemberContent::Archive)
                err_ << "quenlow-cli: " << where << "an archive inside an archive: not opened\n";
            else if (member->content == MemberContent::Skipped)
                err_ << "quenlow-cli: " << where << "passed over: " << ShownName(member->skipReason) << '\n';
            else {
                const DetailsFields fields = FieldsOfBytes(Utf16(member->name), time, member->bytes);
                const DumpReport dump = ReportDump(catalogue_, member->bytes, true);
                Write([&] { writer_->Loaded(path, fields, dump, true, passedOver ? &*passedOver : nullptr); });
            }
        }
        if (!archive.stopReason().empty())
            err_ << "quenlow-cli: " << ShownName(path) << ": " << ShownName(archive.stopReason()) << '\n';
    }

    void Fail(const std::u16string& path, const std::string& text) {
        allReported_ = false;
        Tell(path, text);
    }

    // A line on stderr about `path`, which fails nothing by itself. The text
    // is shown as a name is: a load's error can hold the path.
    void Tell(const std::u16string& path, const std::string& text) {
        err_ << "quenlow-cli: " << ShownName(path) << ": " << ShownName(text) << '\n';
    }

    // Runs `write`, a step of the report's writing, and stops the run when
    // the output refused it: reports that cannot be written are not worth
    // making.
    template <typename Step>
    void Write(Step write) {
        errno = 0;
        write();
        CheckWritten(out_);
    }

    const Catalogue& catalogue_;
    const CommandLine& command_;
    TextOutput& out_;
    TextOutput& err_;
    std::unique_ptr<ReportWriter> writer_;
    DumpBuffer buffer_;
    bool allReported_ = true;
};

// Prints `text` alone: the usage or the version.
int Print(TextOutput& out, std::string_view text) {
    WriteLast(out, text);
    return 0;
}

// The command a first word that names no file was meant to be: one or two
// letters from its name, whatever their case ("SPLIT" is split written
// otherwise). A word with a folder in it names a file.
const CommandRow* CommandMeant(const std::vector<std::u16string>& arguments) {
    if (arguments.empty() || arguments[0].empty() || arguments[0][0] == u'-' ||
        FileNamePart(arguments[0]) != arguments[0] || TroubleWith(arguments[0]) != PathTrouble::Missing)
        return nullptr;
    std::u16string word = arguments[0];
    for (char16_t& c : word)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    const CommandRow* nearest = nullptr;
    std::size_t nearestApart = 3;
    for (const CommandRow& command : Commands())
        if (const std::size_t apart = LettersApart(word, Ascii(command.name)); *command.name && apart < nearestApart) {
            nearest = &command;
            nearestApart = apart;
        }
    return nearest;
}

int RunCommandLine(const Catalogue& catalogue, const std::vector<std::u16string>& arguments, TextOutput& out,
                   TextOutput& err) {
    // Nothing at all is asking how the program is used.
    if (arguments.empty()) {
        err << HelpText(CommandId::Report);
        return 2;
    }
    CommandLine command;
    try {
        const ParsedLine parsed = ParseCommandLine(CommandId::Report, arguments);
        if (parsed.help) return Print(out, HelpText(CommandId::Report));
        if (parsed.Has(OptionId::Version)) return Print(out, "quenlow-cli " QUENLOW_VERSION "\n");
        command.format = parsed.Has(OptionId::Json)  ? ReportFormat::Json
                         : parsed.Has(OptionId::Csv) ? ReportFormat::Csv
                                                     : ReportFormat::Text;
        command.recursive = parsed.Has(OptionId::Recursive);
        command.paths = parsed.operands;
        // Options alone leave the user asking what is wrong.
        if (command.paths.empty())
            throw UsageError("no file or folder given: name the images, folders or archives to report");
    } catch (const UsageError& error) {
        return TellUsageError(CommandId::Report, error.what(), err);
    }
    return Run(catalogue, command, out, err).Over(command.paths);
}

}  // namespace

int RunConsoleFrontEnd(const Catalogue& catalogue, const std::vector<std::u16string>& arguments, TextOutput& out,
                       TextOutput& err) {
    try {
        if (!arguments.empty())
            if (const auto named = CommandNamed(arguments[0]))
                for (const auto& command : kCommands)
                    if (command.command == *named) return command.run(catalogue, arguments, out, err).value();
        if (const CommandRow* meant = CommandMeant(arguments))
            return TellUsageError(CommandId::Report,
                                  ShownName(arguments[0]) + " is no command or file; did you mean " + meant->name + "?",
                                  err);
        return RunCommandLine(catalogue, arguments, out, err);
    } catch (...) {
        err << "quenlow-cli: " << CurrentFailure() << '\n';
        return 1;
    }
}

}  // namespace quenlow
