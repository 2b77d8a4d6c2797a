// Writes quenlow-cli's manual page at build time: the synopsis and every
// option from the command table, the prose between from the troff files in
// cli/manual.
//   quenlow-cli-manual-page PROSE_FOLDER OUTPUT
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/CommandLine.h"
#include "quenlow/Version.h"

namespace {

using quenlow::CommandId;
using quenlow::CommandRow;
using quenlow::OptionUse;

std::string Escaped(std::string_view text) {
    std::string escaped;
    for (const char c : text) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    return escaped;
}

// A synopsis in troff: options and literal words bold, the names of values
// (FILE, N) italic, brackets and bars roman.
std::string SynopsisTroff(std::string_view synopsis) {
    std::string troff;
    for (std::size_t i = 0; i < synopsis.size();) {
        const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; };
        if (!isWord(synopsis[i])) {
            // The synopsis's own line breaks and indents are --help's layout.
            if (synopsis[i] == '\n') {
                while (i + 1 < synopsis.size() && synopsis[i + 1] == ' ') ++i;
                troff += ' ';
            } else {
                troff += synopsis[i];
            }
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < synopsis.size() && isWord(synopsis[end])) ++end;
        const std::string_view word = synopsis.substr(i, end - i);
        bool valueName = word[0] != '-';
        for (const char c : word) valueName = valueName && !std::islower(static_cast<unsigned char>(c));
        troff += (valueName ? "\\fI" : "\\fB") + Escaped(word) + "\\fR";
        i = end;
    }
    return troff;
}

// The heading line of an option's entry: ".BR \-r \", \" \-\-recursive",
// ".BI \-\-chips \" N\"".
std::string OptionTag(const std::string& spelling) {
    const auto space = spelling.find(' ', spelling.find(", ") == std::string::npos ? 0 : spelling.find(", ") + 2);
    std::string names = spelling.substr(0, space);
    std::string tag;
    if (const auto comma = names.find(", "); comma != std::string::npos)
        tag = ".BR " + Escaped(names.substr(0, comma)) + " \", \" " + Escaped(names.substr(comma + 2));
    else
        tag = (space == std::string::npos ? ".B " : ".BI ") + Escaped(names);
    if (space != std::string::npos) tag += " \" " + spelling.substr(space + 1) + "\"";
    return tag;
}

std::string Prose(const std::string& folder, const std::string& name) {
    std::ifstream file(folder + "/" + name + ".roff");
    if (!file) throw std::runtime_error("cannot read " + folder + "/" + name + ".roff");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void Options(std::ostream& page, const CommandRow& row) {
    for (const OptionUse& use : row.options) {
        const std::string choices = quenlow::ValueChoices(use);
        page << ".TP\n" << OptionTag(quenlow::OptionSpelling(use)) << '\n' << use.manual
             << (choices.empty() ? "" : "\n" + Escaped(choices) + ".") << '\n';
    }
    page << ".TP\n" << OptionTag(quenlow::kHelpSpelling) << '\n'
         << (row.id == CommandId::Report ? "Print a short help and exit." : "Print the command's help.") << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quenlow-cli-manual-page PROSE_FOLDER OUTPUT\n";
        return 2;
    }
    try {
        const std::string prose = argv[1];
        std::ostringstream page;
        page << ".\\\" Made by quenlow-cli-manual-page from the command table and cli/manual.\n"
             << ".TH QUENLOW\\-CLI 1 \"\" \"quenlow\\-cli " << Escaped(QUENLOW_VERSION) << "\" \"User Commands\"\n"
             << Prose(prose, "head") << ".SH SYNOPSIS\n.ad l\n";
        for (const CommandRow& row : quenlow::Commands())
            page << ".B quenlow\\-cli" << (*row.name ? std::string(" ") + Escaped(row.name) : "") << '\n'
                 << SynopsisTroff(row.synopsis) << "\n.br\n";
        page << ".B quenlow\\-cli\n.RI [ COMMAND ]\n.B \\-\\-help\n.br\n.B quenlow\\-cli \\-\\-version\n.ad b\n"
             << Prose(prose, "description") << ".SH REPORT\n" << Prose(prose, "report");
        Options(page, quenlow::CommandOf(CommandId::Report));
        page << ".SH COMMANDS\n" << Prose(prose, "commands");
        for (const CommandRow& row : quenlow::Commands()) {
            if (!*row.name) continue;
            page << ".SS " << Escaped(row.name) << "\n.B quenlow\\-cli " << Escaped(row.name) << '\n'
                 << SynopsisTroff(row.synopsis) << "\n.PP\n" << Prose(prose, row.name);
            Options(page, row);
        }
        page << Prose(prose, "tail");
        // Written whole or not at all, so that a failed build leaves no half page to install.
        const std::string output = argv[2], temporary = output + ".new";
        {
            std::ofstream file(temporary, std::ios::binary);
            file << page.str();
            if (!file.flush()) throw std::runtime_error("cannot write " + temporary);
        }
        if (std::rename(temporary.c_str(), output.c_str()) != 0) throw std::runtime_error("cannot write " + output);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "quenlow-cli-manual-page: " << error.what() << '\n';
        return 1;
    }
}
