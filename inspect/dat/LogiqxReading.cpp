#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <string>

#include "inspect/dat/FormatReaders.h"
#include "inspect/dat/RomFields.h"

// Logiqx's XML datafile, and MAME's list of machines, which ROM managers
// read alike. pugixml fetches nothing: a DTD named in the DOCTYPE is never
// read, and references to entities it might declare are left as written.
namespace quenlow {
namespace {

// The line at `offset` of the text pugixml parsed: the file's own bytes, or
// their conversion from Latin-1, where each byte above 0x7F became two.
// Asked in the document's order, it walks the text once.
class Lines {
public:
    Lines(std::string_view text, pugi::xml_encoding encoding) : text_(text), latin1_(encoding == pugi::encoding_latin1) {}

    std::size_t At(std::ptrdiff_t offset) {
        if (offset < 0) return 0;
        if (offset < converted_) *this = Lines(text_, latin1_ ? pugi::encoding_latin1 : pugi::encoding_utf8);
        for (; at_ < text_.size() && converted_ < offset; ++at_) {
            const auto byte = static_cast<unsigned char>(text_[at_]);
            converted_ += latin1_ && byte > 0x7F ? 2 : 1;
            if (byte == '\n') ++line_;
        }
        return line_;
    }

private:
    std::string_view text_;
    bool latin1_;
    std::size_t at_ = 0, line_ = 1;
    std::ptrdiff_t converted_ = 0;
};

DatGame ReadGame(const pugi::xml_node game, Lines& lines, const std::u16string& fileName) {
    DatGame read{game.attribute("name").value(), game.child_value("description"), {}, lines.At(game.offset_debug())};
    if (read.name.empty()) throw DatError(fileName, read.line, "game without a name");
    for (const pugi::xml_node rom : game.children("rom")) {
        const std::size_t line = lines.At(rom.offset_debug());
        RomFields fields(fileName, line);
        for (const pugi::xml_attribute attribute : rom.attributes()) fields.Take(attribute.name(), attribute.value(), line);
        read.roms.push_back(fields.Finish());
    }
    return read;
}

}  // namespace

Dat ReadLogiqx(std::string_view text, const std::u16string& fileName) {
    pugi::xml_document document;
    // The default options (XML's five entities and character references,
    // CDATA, line ends) and the DOCTYPE kept, to be looked into.
    const pugi::xml_parse_result parsed =
        document.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype);
    if (parsed.encoding != pugi::encoding_utf8 && parsed.encoding != pugi::encoding_latin1)
        throw DatError(fileName, 0, "text in UTF-16 or UTF-32; DAT files are UTF-8");
    Lines lines(text, parsed.encoding);
    if (!parsed) throw DatError(fileName, lines.At(parsed.offset), std::string("not well-formed XML: ") + parsed.description());

    for (const pugi::xml_node node : document.children())
        if (node.type() == pugi::node_doctype && std::string_view(node.value()).find("<!ENTITY") != std::string_view::npos)
            throw DatError(fileName, lines.At(node.offset_debug()),
                           "the DOCTYPE declares entities of its own, which DAT files never use");

    const pugi::xml_node root = document.document_element();
    const std::string_view rootName = root.name();
    if (rootName != "datafile" && rootName != "mame")
        throw DatError(fileName, lines.At(root.offset_debug()),
                       "XML whose root element is <" + std::string(rootName) + ">, not a <datafile>");

    Dat dat;
    const pugi::xml_node header = root.child("header");
    dat.header = {header.child_value("name"), header.child_value("description"), header.child_value("version"),
                  header.child_value("author"), header.child_value("comment")};
    for (const pugi::xml_node game : root.children()) {
        const std::string_view element = game.name();
        if (element == "game" || element == "machine") dat.games.push_back(ReadGame(game, lines, fileName));
    }
    return dat;
}

}  // namespace quenlow
