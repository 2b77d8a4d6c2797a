#pragma once

#include <memory>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "cli/TextOutput.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/header/DetailsFields.h"

namespace quenlow {

enum class ReportFormat { Text, Json, Csv };

// Writes what the console front end finds, file by file as it goes, so that
// a run over a thousand images holds no more than one image's report.
class ReportWriter {
public:
    virtual ~ReportWriter() = default;
    // A file that loaded: its seven details and its dump report. `found` when
    // it was found in a folder or by a pattern, so that the text, which shows
    // no path otherwise, names it.
    virtual void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump,
                        bool found) = 0;
    // A file that did not: the error's text, already told on stderr, and its
    // cause in plain words when the system could tell it (else empty).
    virtual void Failed(const std::u16string& path, const std::string& error, const std::string& cause) = 0;
    // After the last file.
    virtual void Finish() = 0;
};

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, TextOutput& out);

// A CSV cell as RFC 4180 writes it.
std::string CsvField(std::string_view text);

// The JSON object --json prints for a file that loaded.
nlohmann::ordered_json LoadedJson(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump);

}  // namespace quenlow
