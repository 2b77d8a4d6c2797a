#include "cli/ReportFormats.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

#include "inspect/system/Text.h"

namespace quenlow {
namespace {

using Json = nlohmann::ordered_json;

// The labels of the details window, in its order, with the field each shows.
struct LabelledField {
    const char* label;
    const char* key;  // in JSON and CSV
    std::u16string DetailsFields::*field;
};

constexpr LabelledField kLabelledFields[] = {
    {"ROM Name:", "name", &DetailsFields::TName},
    {"ROM date:", "date", &DetailsFields::ROMDate},
    {"ROM size:", "size", &DetailsFields::Edit4},
    {"ROM ID:", "rom_id", &DetailsFields::ROMID},
    {"ROM nation:", "nation", &DetailsFields::Edit2},
    {"TOS Version:", "tos_version", &DetailsFields::tVer},
    {"TOS date:", "tos_date", &DetailsFields::tDate},
};

// The dump report's keys, in the order JSON and CSV give them.
constexpr const char* kDumpKeys[] = {"kind",  "base", "video", "country_code", "machine",  "emutos_version", "crc32",
                                     "md5",   "sha1", "rom_crc", "bad_chips",  "known",    "problems"};

std::string_view KindName(std::string_view kind) {
    if (kind == "tos") return "TOS";
    if (kind == "ram-tos") return "RAM TOS";
    if (kind == "emutos") return "EmuTOS";
    return "unknown";
}

std::string KnownText(const KnownDump& row) {
    std::string text(row.version);
    for (const std::string_view part : {row.country, row.machine, row.part})
        if (!part.empty()) text += " " + std::string(part);
    return text + " (" + std::string(row.source) + ")";
}

template <typename T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

Json OrNull(std::string_view text) { return text.empty() ? Json(nullptr) : Json(std::string(text)); }

Json DumpJson(const DumpReport& dump) {
    Json known = Json::array();
    for (const KnownDump* row : dump.known)
        known.push_back({{"version", std::string(row->version)},
                         {"country", OrNull(row->country)},
                         {"machine", OrNull(row->machine)},
                         {"part", std::string(row->part)},
                         {"source", std::string(row->source)}});
    Json problems = Json::array();
    for (const auto& problem : dump.problems) problems.push_back({{"code", problem.code}, {"text", problem.text}});
    const auto hash = [&](std::string DumpHashes::*which) {
        return dump.hashes ? Json((*dump.hashes).*which) : Json(nullptr);
    };
    return Json{{"kind", dump.kind},
                {"base", OrNull(dump.base)},
                {"video", OrNull(dump.video)},
                {"country_code", OrNull(dump.countryCode)},
                {"machine", OrNull(dump.machine)},
                {"emutos_version", OrNull(dump.emuTosVersion)},
                {"crc32", hash(&DumpHashes::crc32)},
                {"md5", hash(&DumpHashes::md5)},
                {"sha1", hash(&DumpHashes::sha1)},
                {"rom_crc", dump.romCrc},
                {"bad_chips", dump.badChips},
                {"known", known},
                {"problems", problems}};
}

class TextWriter : public ReportWriter {
public:
    explicit TextWriter(std::ostream& out) : out_(out) {}

    void Loaded(const std::u16string&, const DetailsFields& fields, const DumpReport& dump) override {
        if (!first_) out_ << '\n';
        first_ = false;
        for (const auto& row : kLabelledFields) out_ << row.label << ' ' << Utf8(fields.*row.field) << '\n';

        out_ << "Kind: " << KindName(dump.kind);
        if (dump.machine) out_ << " for " << *dump.machine;
        if (dump.base) out_ << ", base " << *dump.base;
        out_ << '\n';
        if (dump.video) {
            out_ << "Video: " << *dump.video << ", country code " << *dump.countryCode;
            if (const auto country = CountryOfCode(*dump.countryCode)) out_ << " (" << *country << ")";
            out_ << '\n';
        }
        if (dump.emuTosVersion) out_ << "EmuTOS version: " << *dump.emuTosVersion << '\n';
        out_ << "ROM checksum: ";
        if (dump.romCrc == "good") {
            out_ << "good\n";
        } else if (dump.romCrc == "bad") {
            out_ << "bad (chip" << (dump.badChips.size() > 1 ? "s" : "");
            for (std::size_t i = 0; i < dump.badChips.size(); ++i) out_ << (i == 0 ? " " : ", ") << dump.badChips[i];
            out_ << ")\n";
        } else {
            out_ << "none stored\n";
        }
        if (dump.known.empty()) out_ << "Known dump: none\n";
        for (const KnownDump* row : dump.known) out_ << "Known dump: " << KnownText(*row) << '\n';
        if (dump.problems.empty()) out_ << "Problems: none\n";
        for (const auto& problem : dump.problems) out_ << "Problem: " << problem.code << ": " << problem.text << '\n';
        if (dump.hashes)
            out_ << "CRC-32: " << dump.hashes->crc32 << "\nMD5: " << dump.hashes->md5 << "\nSHA-1: " << dump.hashes->sha1
                 << '\n';
    }

    void Failed(const std::u16string&, const std::string&) override {}
    void Finish() override { out_.flush(); }

private:
    std::ostream& out_;
    bool first_ = true;
};

// One JSON array, written an object at a time as pretty-printing the whole
// array at the end would show it.
class JsonWriter : public ReportWriter {
public:
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump) override {
        Json object{{"path", Utf8(path)}};
        for (const auto& row : kLabelledFields) object[row.key] = Utf8(fields.*row.field);
        object["dump"] = DumpJson(dump);
        Write(object);
    }

    void Failed(const std::u16string& path, const std::string& error) override {
        Write({{"path", Utf8(path)}, {"error", error}});
    }

    void Finish() override {
        out_ << (first_ ? "[]\n" : "\n]\n");
        out_.flush();
    }

private:
    void Write(const Json& object) {
        out_ << (first_ ? "[\n  " : ",\n  ");
        first_ = false;
        for (const char c : object.dump(2, ' ', false, Json::error_handler_t::replace)) {
            out_ << c;
            if (c == '\n') out_ << "  ";
        }
    }

    std::ostream& out_;
    bool first_ = true;
};

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its
// quotes doubled.
std::string CsvField(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + '"';
}

// A CSV cell of a JSON value of the dump report: null is empty, a list is
// joined with ';', a known dump is given by its text, a problem by its code.
std::string CsvCell(const Json& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return value.get<std::string>();
    if (!value.is_array()) return value.dump();
    std::string joined;
    for (const auto& item : value) {
        if (!joined.empty()) joined += ';';
        joined += item.is_object() ? CsvCell(item.contains("code") ? item["code"] : item["text"]) : CsvCell(item);
    }
    return joined;
}

class CsvWriter : public ReportWriter {
public:
    explicit CsvWriter(std::ostream& out) : out_(out) {
        std::vector<std::string> header{"path"};
        for (const auto& row : kLabelledFields) header.push_back(row.key);
        header.insert(header.end(), std::begin(kDumpKeys), std::end(kDumpKeys));
        header.push_back("error");
        WriteRow(header);
    }

    void Loaded(const std::u16string& path, const DetailsFields& fields, const DumpReport& dump) override {
        std::vector<std::string> row{Utf8(path)};
        for (const auto& field : kLabelledFields) row.push_back(Utf8(fields.*field.field));
        Json json = DumpJson(dump);
        for (std::size_t i = 0; i < dump.known.size(); ++i) json["known"][i] = {{"text", KnownText(*dump.known[i])}};
        for (const char* key : kDumpKeys) row.push_back(CsvCell(json[key]));
        row.push_back("");
        WriteRow(row);
    }

    void Failed(const std::u16string& path, const std::string& error) override {
        std::vector<std::string> row(1 + std::size(kLabelledFields) + std::size(kDumpKeys) + 1);
        row.front() = Utf8(path);
        row.back() = error;
        WriteRow(row);
    }

    void Finish() override { out_.flush(); }

private:
    void WriteRow(const std::vector<std::string>& cells) {
        for (std::size_t i = 0; i < cells.size(); ++i) out_ << (i == 0 ? "" : ",") << CsvField(cells[i]);
        out_ << '\n';
    }

    std::ostream& out_;
};

}  // namespace

std::unique_ptr<ReportWriter> MakeReportWriter(ReportFormat format, std::ostream& out) {
    switch (format) {
    case ReportFormat::Json: return std::make_unique<JsonWriter>(out);
    case ReportFormat::Csv: return std::make_unique<CsvWriter>(out);
    case ReportFormat::Text: break;
    }
    return std::make_unique<TextWriter>(out);
}

}  // namespace quenlow
