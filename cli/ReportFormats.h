#pragma once

#include <memory>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "cli/TextOutput.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/header/DetailsFields.h"

namespace quenlow {

enum class ReportFormat { Text, Json, Csv };

// What the console says of a load that failed, or of one its report went on
// past: the load's error text, the window's, with its full stop, and its
// cause in plain words where the system could tell it (else empty).
struct LoadFailure {
    std::string error;
    std::string cause;
};

// Writes what the console front end finds, file by file as it goes, so that
// a run over a thousand images holds no more than one image's report.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    // A file that loaded: its seven details and its dump report. `found` when
    // it was found in a folder or by a pattern, so that the text, which shows
    // no path otherwise, names it. `passedOver`, where given, is a failure of
    // the load that the report went on past (a time the window's date field
    // cannot hold), already told on stderr.
    virtual void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump, bool found,
                        const LoadFailure* passedOver) = 0;
    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump, bool found) {
        Loaded(path, fields, dump, found, nullptr);
    }
    // A file that did not, its failure already told on stderr.
    virtual void Failed(const std::u16string& path, const LoadFailure& failure) = 0;
    // After the last file.
    virtual void Finish() = 0;
};

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, TextOutput& out);

// A CSV cell as RFC 4180 writes it.
std::string CsvField(std::string_view text);

// Sets `key` of `object` to `name`, a path or a name, in UTF-8. A name that
// UTF-8 cannot give exactly (a POSIX name's or an archive member's bytes
// that are no UTF-8, a Windows name's unpaired surrogates), which the JSON's
// text shows with U+FFFD in their place, gets beside it `key`_bytes: its
// NameBytes in hexadecimal, from which the name can be had back.
void SetName(nlohmann::ordered_json& object, const std::string& key, std::u16string_view name);

// Sets "chip", "block" and "lane" of `object` to where `place` is, as every
// command's JSON names a chip: "chip": "LO", "block": 1, "lane": 1.
void SetChip(nlohmann::ordered_json& object, const ChipPlace& place);

// The JSON object --json prints for a file that loaded: its path, its seven
// details, the load's failure it went past where there was one, and its dump
// report.
nlohmann::ordered_json LoadedJson(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump,
                                  const LoadFailure* passedOver = nullptr);

}  // namespace quenlow
