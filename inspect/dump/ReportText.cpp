#include "inspect/dump/ReportText.h"

#include <algorithm>
#include <string_view>

#include "inspect/dump/DumpTables.h"
#include "inspect/system/Text.h"

namespace quenlow {

std::string KnownText(const KnownDump& row) {
    std::string text(row.version);
    for (const std::string_view part : {row.country, row.machine, row.part})
        if (!part.empty()) (text += ' ') += part;
    ((text += " (") += row.source) += ')';
    return text;
}

std::string RomCrcText(const DumpReport& dump) {
    switch (dump.romCrc) {
    case RomCrc::Good: return "good";
    case RomCrc::Bad: break;
    case RomCrc::None: return "none stored";
    case RomCrc::Unchecked:
        if (std::ranges::any_of(dump.problems, [](const DumpProblem& problem) { return problem.code == Problem::SplitChip; }))
            return "unchecked (the chip's header bytes do not tell whether it is of a set that stores checksums)";
        return "unchecked (the image stores checksums, but the file is not the size they are for)";
    }
    std::string text = dump.badChips.size() > 1 ? "bad (chips" : "bad (chip";
    for (std::size_t i = 0; i < dump.badChips.size(); ++i) text += (i == 0 ? " " : ", ") + std::to_string(dump.badChips[i]);
    return text + ")";
}

std::string KindText(const DumpReport& dump) {
    std::string text(NameOf(dump.kind).title);
    if (dump.machine) text += " for " + *dump.machine;
    if (dump.base) text += ", base " + *dump.base;
    return text;
}

namespace {

// The verdict with `afterRunsOn` after its "Runs on:" line.
std::string VerdictWith(const DumpReport& dump, std::string_view afterRunsOn) {
    std::string text = "Kind: " + KindText(dump) + '\n';
    if (dump.runsOn) text += "Runs on: " + dump.runsOn->text + '\n';
    text += afterRunsOn;
    if (dump.video) text += "Video: " + std::string(*dump.video) + '\n';
    if (dump.countryCode) {
        // The configuration word's own code; the ROM nation is named from the ROM ID byte.
        text += "Header country code: " + std::to_string(*dump.countryCode);
        if (const auto country = CountryOfCode(*dump.countryCode)) text += " (" + std::string(*country) + ")";
        text += '\n';
    }
    if (dump.emuTosVersion) text += "EmuTOS version: " + *dump.emuTosVersion + '\n';
    text += "ROM checksum: " + RomCrcText(dump) + '\n';
    if (dump.known.empty()) text += "Known dump: none\n";
    for (const KnownDump* row : dump.known) text += "Known dump: " + KnownText(*row) + '\n';
    if (dump.knownRepaired)
        for (const KnownDump* row : dump.knownRepaired->known)
            text += "Known dump " + dump.knownRepaired->how + ": " + KnownText(*row) + '\n';
    if (dump.problems.empty()) text += "Problems: none\n";
    for (const auto& problem : dump.problems) text += "Problem: " + std::string(NameOf(problem.code)) + ": " + problem.text + '\n';
    return text;
}

}  // namespace

std::string VerdictText(const DumpReport& dump) { return VerdictWith(dump, {}); }

std::string TextReport(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump,
                       std::string_view frontEnds) {
    std::string text;
    if (!path.empty()) text += "Path: " + Utf8(path) + '\n';
    for (const auto& row : kLabelledFields) text += std::string(row.label) + ' ' + Utf8(fields.*row.field) + '\n';
    text += VerdictWith(dump, frontEnds);
    if (dump.hashes)
        text += "CRC-32: " + dump.hashes->crc32 + "\nMD5: " + dump.hashes->md5 + "\nSHA-1: " + dump.hashes->sha1 + '\n';
    return text;
}

}  // namespace quenlow
