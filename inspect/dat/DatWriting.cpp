#include "inspect/dat/DatWriting.h"

#include <stdexcept>
#include <string_view>

#include "inspect/system/EnumNames.h"

namespace quenlow {
namespace {

constexpr EnumNames<RomStatus, RomStatus::NoDump> kStatusWords{"good", "baddump", "nodump"};

// Text and attribute values alike (attributes are in double quotes).
// Control characters other than tab and line breaks are not XML at all; line
// breaks and tabs are written as references, so that an attribute keeps them.
std::string Xml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\t': escaped += "&#9;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) throw std::invalid_argument("a control character in a DAT's text");
            escaped += c;
        }
    }
    return escaped;
}

std::string Quoted(std::string_view text) {
    std::string quoted = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) < 0x20)
            throw std::invalid_argument("a line break or control character in a clrmamepro DAT's text");
        // A backslash is doubled only where a reader could take it for an
        // escape: before a quotation mark, a backslash or the closing mark.
        const bool escape = c == '"' || (c == '\\' && (at + 1 == text.size() || text[at + 1] == '"' || text[at + 1] == '\\'));
        if (escape) quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

std::string LogiqxText(const Dat& dat) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
        "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
        "<datafile>\n"
        "\t<header>\n";
    const DatHeader& header = dat.header;
    xml += "\t\t<name>" + Xml(header.name) + "</name>\n";
    xml += "\t\t<description>" + Xml(header.description) + "</description>\n";
    xml += "\t\t<version>" + Xml(header.version) + "</version>\n";
    xml += "\t\t<author>" + Xml(header.author) + "</author>\n";
    if (!header.comment.empty()) xml += "\t\t<comment>" + Xml(header.comment) + "</comment>\n";
    xml += "\t</header>\n";
    for (const DatGame& game : dat.games) {
        xml += "\t<game name=\"" + Xml(game.name) + "\">\n";
        xml += "\t\t<description>" + Xml(game.description) + "</description>\n";
        for (const DatRom& rom : game.roms) {
            xml += "\t\t<rom name=\"" + Xml(rom.name) + "\" size=\"" + std::to_string(rom.size) + "\"";
            if (!rom.crc32.empty()) xml += " crc=\"" + Xml(rom.crc32) + "\"";
            if (!rom.md5.empty()) xml += " md5=\"" + Xml(rom.md5) + "\"";
            if (!rom.sha1.empty()) xml += " sha1=\"" + Xml(rom.sha1) + "\"";
            if (rom.status != RomStatus::Good) xml += " status=\"" + std::string(kStatusWords[rom.status]) + "\"";
            xml += "/>\n";
        }
        xml += "\t</game>\n";
    }
    return xml + "</datafile>\n";
}

std::string ClrmameproText(const Dat& dat) {
    const DatHeader& header = dat.header;
    std::string text = "clrmamepro (\n";
    text += "\tname " + Quoted(header.name) + "\n";
    text += "\tdescription " + Quoted(header.description) + "\n";
    text += "\tversion " + Quoted(header.version) + "\n";
    text += "\tauthor " + Quoted(header.author) + "\n";
    if (!header.comment.empty()) text += "\tcomment " + Quoted(header.comment) + "\n";
    text += ")\n";
    for (const DatGame& game : dat.games) {
        text += "\ngame (\n\tname " + Quoted(game.name) + "\n\tdescription " + Quoted(game.description) + "\n";
        for (const DatRom& rom : game.roms) {
            text += "\trom ( name " + Quoted(rom.name) + " size " + std::to_string(rom.size);
            if (!rom.crc32.empty()) text += " crc " + rom.crc32;
            if (!rom.md5.empty()) text += " md5 " + rom.md5;
            if (!rom.sha1.empty()) text += " sha1 " + rom.sha1;
            if (rom.status != RomStatus::Good) text += " flags " + std::string(kStatusWords[rom.status]);
            text += " )\n";
        }
        text += ")\n";
    }
    return text;
}

std::string DatText(const Dat& dat, DatFormat format) {
    return format == DatFormat::Logiqx ? LogiqxText(dat) : ClrmameproText(dat);
}

}  // namespace quenlow
