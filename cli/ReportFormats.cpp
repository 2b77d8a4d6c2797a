#include "cli/ReportFormats.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/DumpTables.h"
#include "inspect/dump/ReportText.h"
#include "inspect/frontends/FrontEnds.h"
#include "inspect/system/Text.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;

// The dump report's keys, in the order JSON and CSV give them.
constexpr const char* kDumpKeys[] = {"kind", "base",    "video",     "country_code", "machine",        "emutos_version",
                                     "runs_on", "real_hardware", "frontends", "crc32", "md5",    "sha1",      "rom_crc",      "bad_chips",      "known",
                                     "known_repaired", "problems", "verdict"};

template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json OrNull(std::string_view text) { return text.empty() ? Json(nullptr) : Json(std::string(text)); }

Json KnownJson(const std::vector<const KnownDump*>& rows) {
    Json known = Json::array();
    for (const KnownDump* row : rows)
        known.push_back({{"version", std::string(row->version)},
                         {"country", OrNull(row->country)},
                         {"machine", OrNull(row->machine)},
                         {"part", std::string(row->part)},
                         {"source", std::string(row->source)}});
    return known;
}

Json RunsOnJson(const std::optional<RunsOn>& runsOn) {
    if (!runsOn) return nullptr;
    return {{"machines", runsOn->machines},
            {"real_hardware", runsOn->realHardware},
            {"emulator", {{"hatari", OrNull(std::string_view(runsOn->hatari))}}},
            {"text", runsOn->text},
            {"source", runsOn->source},
            {"derived", runsOn->derived}};
}

// Null for an image that fits no front end, as the report gives no runs-on.
Json FrontEndsJson(const std::vector<FrontEndFit>& fits) {
    if (fits.empty()) return nullptr;
    Json frontEnds = Json::array();
    for (const FrontEndFit& fit : fits)
        frontEnds.push_back({{"name", std::string(fit.id)},
                             {"folder", fit.folder},
                             {"file", fit.file},
                             {"accepted", fit.accepted},
                             {"boots", OrNull(fit.boots)},
                             {"text", fit.text}});
    return frontEnds;
}

// The error and, where known, its cause.
void SetFailure(Json& object, const LoadFailure& failure) {
    object["error"] = failure.error;
    if (!failure.cause.empty()) object["cause"] = failure.cause;
}

Json DumpJson(const DumpReport& dump) {
    Json repaired = nullptr;
    if (dump.knownRepaired)
        repaired = {{"repair", NameOf(dump.knownRepaired->repair)},
                    {"how", dump.knownRepaired->how},
                    {"known", KnownJson(dump.knownRepaired->known)}};
    Json problems = Json::array();
    for (const auto& problem : dump.problems) problems.push_back({{"code", NameOf(problem.code)}, {"text", problem.text}});
    const auto hash = [&](std::string DumpHashes::*which) {
        return dump.hashes ? Json((*dump.hashes).*which) : Json(nullptr);
    };
    return Json{{"kind", NameOf(dump.kind).key},
                {"kind_text", KindText(dump)},
                {"base", OrNull(dump.base)},
                {"video", OrNull(dump.video)},
                {"country_code", OrNull(dump.countryCode)},
                {"machine", OrNull(dump.machine)},
                {"emutos_version", OrNull(dump.emuTosVersion)},
                {"runs_on", RunsOnJson(dump.runsOn)},
                {"frontends", FrontEndsJson(FrontEndsFor(dump))},
                {"crc32", hash(&DumpHashes::crc32)},
                {"md5", hash(&DumpHashes::md5)},
                {"sha1", hash(&DumpHashes::sha1)},
                {"rom_crc", NameOf(dump.romCrc)},
                {"bad_chips", dump.badChips},
                {"known", KnownJson(dump.known)},
                {"known_repaired", repaired},
                {"problems", problems},
                {"verdict", NameOf(VerdictOf(dump))}};
}

// The text report with the names in it shown safely. The report's text is
// the window's clipboard text too, which shows names as they are.
class TextWriter : public ReportWriter {
public:
    explicit TextWriter(TextOutput& out) : out_(out) {}

    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump, bool found,
                const LoadFailure*) override {
        if (!first_) out_ << '\n';
        first_ = false;
        DetailsFields shown = fields;
        shown.TName = Utf16(ShownName(fields.TName));
        out_ << TextReport(found ? Utf16(ShownName(path)) : std::u16string(), shown, dump,
                           FrontEndsText(FrontEndsFor(dump)));
    }

    void Failed(const std::u16string&, const LoadFailure&) override {}
    void Finish() override { out_.Flush(); }

private:
    TextOutput& out_;
    bool first_ = true;
};

// One JSON array, written an object at a time as pretty-printing the whole
// array at the end would show it.
class JsonWriter : public ReportWriter {
public:
    explicit JsonWriter(TextOutput& out) : out_(out) {}

    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump, bool,
                const LoadFailure* passedOver) override {
        Write(LoadedJson(path, fields, dump, passedOver));
    }

    void Failed(const std::u16string& path, const LoadFailure& failure) override {
        Json object;
        SetName(object, "path", path);
        SetFailure(object, failure);
        Write(object);
    }

    void Finish() override {
        out_ << (first_ ? "[]\n" : "\n]\n");
        out_.Flush();
    }

private:
    void Write(const Json& object) {
        std::string text = first_ ? "[\n  " : ",\n  ";
        first_ = false;
        for (const char c : object.dump(2, ' ', false, Json::error_handler_t::replace)) {
            text += c;
            if (c == '\n') text += "  ";
        }
        out_ << text;
    }

    TextOutput& out_;
    bool first_ = true;
};

template <typename T>
std::string Joined(const std::vector<T>& items, std::string (*text)(const T&)) {
    std::string joined;
    for (const T& item : items) joined += (joined.empty() ? "" : ";") + text(item);
    return joined;
}

std::string KnownCell(const KnownDump* const& row) { return KnownText(*row); }
std::string WordCell(const std::string& machine) { return machine; }
std::string ChipCell(const int& chip) { return std::to_string(chip); }
std::string ProblemCell(const DumpProblem& problem) { return std::string(NameOf(problem.code)); }

// The front ends the image boots on, as their lines say; not those where no
// source confirms it.
std::string BootingCell(const DumpReport& dump) {
    std::vector<std::string> ids;
    for (const FrontEndFit& fit : FrontEndsFor(dump))
        if (fit.boots == true) ids.emplace_back(fit.id);
    return Joined(ids, WordCell);
}

// The dump report's cells, in the order of kDumpKeys: an absent value is an
// empty cell, a list is joined with ';', a known dump is given by its text,
// a problem by its code, the front ends by those it boots on.
std::vector<std::string> DumpCells(const DumpReport& dump) {
    const auto hash = [&](std::string DumpHashes::*which) { return dump.hashes ? (*dump.hashes).*which : ""; };
    return {std::string(NameOf(dump.kind).key),
            dump.base.value_or(""),
            std::string(dump.video.value_or("")),
            dump.countryCode ? std::to_string(*dump.countryCode) : "",
            dump.machine.value_or(""),
            dump.emuTosVersion.value_or(""),
            dump.runsOn ? Joined(dump.runsOn->machines, WordCell) : "",
            dump.runsOn ? (dump.runsOn->realHardware ? "true" : "false") : "",
            BootingCell(dump),
            hash(&DumpHashes::crc32),
            hash(&DumpHashes::md5),
            hash(&DumpHashes::sha1),
            std::string(NameOf(dump.romCrc)),
            Joined(dump.badChips, ChipCell),
            Joined(dump.known, KnownCell),
            dump.knownRepaired ? Joined(dump.knownRepaired->known, KnownCell) : "",
            Joined(dump.problems, ProblemCell),
            std::string(NameOf(VerdictOf(dump)))};
}

class CsvWriter : public ReportWriter {
public:
    explicit CsvWriter(TextOutput& out) : out_(out) {
        std::vector<std::string> header{"path"};
        for (const auto& row : kLabelledFields) header.push_back(row.key);
        header.insert(header.end(), std::begin(kDumpKeys), std::end(kDumpKeys));
        header.push_back("error");
        header.push_back("cause");
        WriteRow(header);
    }

    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump, bool,
                const LoadFailure* passedOver) override {
        std::vector<std::string> row{ShownName(path)};
        for (const auto& field : kLabelledFields)
            row.push_back(field.field == &DetailsFields::TName ? ShownName(fields.TName) : Utf8(fields.*field.field));
        const auto cells = DumpCells(dump);
        row.insert(row.end(), cells.begin(), cells.end());
        row.push_back(passedOver ? passedOver->error : "");
        row.push_back(passedOver ? passedOver->cause : "");
        WriteRow(row);
    }

    void Failed(const std::u16string& path, const LoadFailure& failure) override {
        std::vector<std::string> row(1 + std::size(kLabelledFields) + std::size(kDumpKeys) + 2);
        row.front() = ShownName(path);
        row.end()[-2] = ShownName(failure.error);  // it can hold the path
        row.back() = failure.cause;
        WriteRow(row);
    }

    void Finish() override { out_.Flush(); }

private:
    void WriteRow(const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) out_ << (i == 0 ? "" : ",") << CsvField(cells[i]);
        out_ << '\n';
    }

    TextOutput& out_;
};

}  // namespace

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its
// quotes doubled.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

void SetChip(nlohmann::ordered_json& object, const ChipPlace& place) {
    object["chip"] = std::string(place.name);
    object["block"] = place.block;
    object["lane"] = place.lane;
}

void SetName(Json& object, const std::string& key, std::u16string_view name) {
    object[key] = Utf8(name);
    if (IsExactInUtf8(name)) return;
    std::string hex;
    for (const char byte : NameBytes(name)) hex += HexDigits(static_cast<unsigned char>(byte), 2, "0123456789abcdef");
    object[key + "_bytes"] = hex;
}

Json LoadedJson(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump,
                const LoadFailure* passedOver) {
    Json object;
    SetName(object, "path", path);
    for (const auto& row : kLabelledFields) {
        if (row.field == &DetailsFields::TName)
            SetName(object, row.key, fields.TName);
        else
            object[row.key] = Utf8(fields.*row.field);
    }
    if (passedOver) SetFailure(object, *passedOver);
    object["dump"] = DumpJson(dump);
    return object;
}

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, TextOutput& out) {
    switch (format) {
    case ReportFormat::Json: return std::make_unique<JsonWriter>(out);
    case ReportFormat::Csv: return std::make_unique<CsvWriter>(out);
    case ReportFormat::Text: break;
    }
    return std::make_unique<TextWriter>(out);
}

}  // namespace quenlow
