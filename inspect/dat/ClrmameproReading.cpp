#include <cstddef>
#include <optional>
#include <string>

#include "inspect/dat/FormatReaders.h"
#include "inspect/dat/RomFields.h"

// clrmamepro's text DATs: blocks of `key value` pairs in parentheses,
// `clrmamepro ( ... )` for the header and `game ( ... )` (or `resource`, or
// `machine`, as MAME's old lists have them) for each game, each rom a block
// of its own. A value is a word, or a quoted text in which \" stands for a
// quotation mark and \\ for a backslash. Keys and blocks no ROM manager needs
// here (comment, year, disk, emulator, ...) are passed over.
namespace quenlow {
namespace {

struct Token {
    std::string text;
    bool quoted;
    std::size_t line;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

class Reader {
public:
    Reader(std::string_view text, const std::u16string& fileName) : text_(text), fileName_(fileName) {}

    Dat Read() {
        Dat dat;
        for (bool first = true; const auto word = Next(); first = false) {
            const auto open = Next();
            if (!open || !Opens(*open) || word->quoted || Opens(*word) || Closes(*word)) {
                if (first) throw DatError(fileName_, word->line, "not a DAT file: neither Logiqx XML nor clrmamepro text");
                throw DatError(fileName_, word->line,
                               "'" + Shown(*word) + "' where a block such as game ( ... ) should start");
            }
            if (word->text == "clrmamepro")
                dat.header = ReadHeader(*word);
            else if (word->text == "game" || word->text == "resource" || word->text == "machine")
                dat.games.push_back(ReadGame(*word));
            else
                Skip(*word);
        }
        return dat;
    }

private:
    static bool Opens(const Token& token) { return !token.quoted && token.text == "("; }
    static bool Closes(const Token& token) { return !token.quoted && token.text == ")"; }
    static std::string Shown(const Token& token) { return token.text.substr(0, 48); }

    std::optional<Token> Next() {
        while (at_ < text_.size() && IsSpace(text_[at_])) {
            if (text_[at_] == '\n') ++line_;
            ++at_;
        }
        if (at_ == text_.size()) return std::nullopt;
        if (text_[at_] != '"') {
            const std::size_t start = at_;
            while (at_ < text_.size() && !IsSpace(text_[at_])) ++at_;
            return Token{std::string(text_.substr(start, at_ - start)), false, line_};
        }
        // A quoted text ends on its line: a quotation mark left open is
        // found where it was opened, not at the end of the file.
        Token token{{}, true, line_};
        for (++at_;; ++at_) {
            if (at_ == text_.size() || text_[at_] == '\n') throw DatError(fileName_, token.line, "unclosed quotation mark");
            const char c = text_[at_];
            if (c == '"') break;
            if (c == '\\' && at_ + 1 < text_.size() && (text_[at_ + 1] == '"' || text_[at_ + 1] == '\\'))
                token.text += text_[++at_];
            else
                token.text += c;
        }
        ++at_;
        return token;
    }

    // Calls `field(key, value)` for each pair of the block that `opened`
    // opens, up to its closing parenthesis, and `block(key)` for each inner
    // block, which returns whether it read it; a block it did not read is
    // passed over. Keys that stand alone, `alone(key)` takes.
    template <typename Field, typename Block, typename Alone>
    void ReadBlock(const Token& opened, Field field, Block block, Alone alone) {
        for (;;) {
            const auto key = Next();
            if (!key) throw Unclosed(opened);
            if (Closes(*key)) return;
            if (key->quoted || Opens(*key))
                throw DatError(fileName_, key->line, "'" + Shown(*key) + "' where a key of " + opened.text + " should be");
            if (alone(*key)) continue;
            const auto value = Next();
            if (!value) throw Unclosed(opened);
            if (Closes(*value)) throw DatError(fileName_, key->line, key->text + " without a value");
            if (Opens(*value)) {
                if (!block(*key)) Skip(*key);
            } else {
                field(*key, *value);
            }
        }
    }

    // Passes over the block that `opened` opens, inner blocks and all.
    void Skip(const Token& opened) {
        for (std::size_t depth = 1; depth > 0;) {
            const auto token = Next();
            if (!token) throw Unclosed(opened);
            if (Opens(*token)) ++depth;
            if (Closes(*token)) --depth;
        }
    }

    DatError Unclosed(const Token& opened) const {
        return DatError(fileName_, opened.line, "unclosed parenthesis: " + opened.text + " ( is never closed");
    }

    DatHeader ReadHeader(const Token& opened) {
        DatHeader header;
        ReadBlock(
            opened,
            [&](const Token& key, const Token& value) {
                if (key.text == "name") header.name = value.text;
                if (key.text == "description") header.description = value.text;
                if (key.text == "version") header.version = value.text;
                if (key.text == "author") header.author = value.text;
                if (key.text == "comment") header.comment = value.text;
            },
            [](const Token&) { return false; }, [](const Token&) { return false; });
        return header;
    }

    DatGame ReadGame(const Token& opened) {
        DatGame game;
        game.line = opened.line;
        ReadBlock(
            opened,
            [&](const Token& key, const Token& value) {
                if (key.text == "name") game.name = value.text;
                if (key.text == "description") game.description = value.text;
            },
            [&](const Token& key) {
                if (key.text != "rom") return false;
                game.roms.push_back(ReadRom(key));
                return true;
            },
            [](const Token&) { return false; });
        if (game.name.empty()) throw DatError(fileName_, game.line, "game without a name");
        return game;
    }

    DatRom ReadRom(const Token& opened) {
        RomFields fields(fileName_, opened.line);
        ReadBlock(
            opened, [&](const Token& key, const Token& value) { fields.Take(key.text, value.text, value.line); },
            [](const Token&) { return false; },
            // MAME's old lists write the flags alone.
            [&](const Token& key) {
                return (key.text == "baddump" || key.text == "nodump") && fields.Take("status", key.text, key.line);
            });
        return fields.Finish();
    }

    std::string_view text_;
    const std::u16string& fileName_;  // borrowed: the caller's
    std::size_t at_ = 0, line_ = 1;
};

}  // namespace

Dat ReadClrmamepro(std::string_view text, const std::u16string& fileName) { return Reader(text, fileName).Read(); }

}  // namespace quenlow
