#include "inspect/dat/CatalogueDat.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "quenlow/Version.h"

namespace quenlow {
namespace {

constexpr std::string_view kEmuTos = "EmuTOS ";

constexpr std::string_view kNamingRule =
    "Names: Atari's TOS as tos + the version's digits + the country in lower case (sg for CH-DE, sf for CH-FR, "
    "nothing where the catalogue gives none); EmuTOS as etos + the size in KiB + the language (k for all), as EmuTOS "
    "names its own files. Where names clash, EmuTOS images add their version, and what still clashes adds -2, -3, ... "
    "in the catalogue's order, whole images before chip sets. A rom is its game's name + .img; a chip's rom adds "
    "its chip: hi or lo for the even or odd bytes, and the block counted from 0 where the set has several. Rows of "
    "several sources whose hashes agree are one rom with all their hashes.";

// One image (or one chip) as the catalogue lists it, its rows' hashes
// together.
struct Image {
    const KnownDump* row;  // borrowed: the first row that lists it
    std::string crc32, md5, sha1;
    bool badDump;
};

// Whether `row` lists `image`: the same part, and one image by SameImage.
bool Lists(const KnownDump& row, const Image& image) {
    return row.part == image.row->part &&
           SameImage(SizeAndHashesOf(row), {image.row->size, image.crc32, image.md5, image.sha1});
}

std::vector<Image> Images(std::span<const KnownDump> rows) {
    std::vector<Image> images;
    for (const KnownDump& row : rows) {
        const auto same = std::find_if(images.begin(), images.end(), [&](const Image& image) { return Lists(row, image); });
        if (same == images.end()) {
            images.push_back({&row, std::string(row.crc32), std::string(row.md5), std::string(row.sha1), row.badDump});
            continue;
        }
        const std::pair<std::string*, std::string_view> knownAndListed[] = {
            {&same->crc32, row.crc32}, {&same->md5, row.md5}, {&same->sha1, row.sha1}};
        for (const auto& [known, listed] : knownAndListed)
            if (known->empty()) *known = listed;
        same->badDump = same->badDump || row.badDump;
    }
    return images;
}

// A game to be: one whole image, or the chips of one set.
struct Game {
    std::vector<const Image*> images;  // borrowed
    bool chipSet;
    std::string name;
    int alternative = 1;

    const KnownDump& Row() const { return *images.front()->row; }
    bool EmuTos() const { return Row().version.starts_with(kEmuTos); }
};

std::vector<Game> Games(const std::vector<Image>& images) {
    std::vector<Game> games;
    std::map<std::tuple<std::string_view, std::string_view, std::string_view, std::string_view>, std::size_t> sets;
    for (const Image& image : images) {
        const KnownDump& row = *image.row;
        if (row.part == "whole") {
            games.push_back({{&image}, false, {}});
            continue;
        }
        const auto [set, added] = sets.try_emplace({row.version, row.country, row.machine, row.source}, games.size());
        if (added) games.push_back({{}, true, {}});
        games[set->second].images.push_back(&image);
    }
    // Whole images, then chip sets, each in the catalogue's order: the order
    // decides which of two clashing names stays plain.
    std::stable_partition(games.begin(), games.end(), [](const Game& game) { return !game.chipSet; });
    return games;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsNameCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// The letters and digits of `text` in lower case; a run of anything else
// becomes one hyphen between them.
std::string NamePart(std::string_view text) {
    std::string name;
    bool gap = false;
    for (const char c : text) {
        if (!IsNameCharacter(Lower(c))) {
            gap = !name.empty();
            continue;
        }
        if (gap) name += '-';
        name += Lower(c);
        gap = false;
    }
    return name;
}

// The country as TOS images' file names write it (DumpTables' words).
std::string CountryCode(std::string_view country) {
    if (country == "CH-DE") return "sg";
    if (country == "CH-FR") return "sf";
    if (country == "all") return "";
    return NamePart(country);
}

std::string BaseName(const Game& game) {
    const KnownDump& row = game.Row();
    const std::string country = CountryCode(row.country);
    if (!game.EmuTos()) {
        std::string digits = NamePart(row.version);
        std::erase(digits, '-');
        return "tos" + digits + country;
    }
    std::uint64_t size = 0;
    for (const Image* image : game.images) size += image->row->size;
    return "etos" + std::to_string(size / 1024) + (country.empty() ? "k" : country);
}

// Adds `suffix(game, place)` to every game that shares its name with another,
// `place` counting the sharers from 1 in their order.
template <typename Suffix>
void TellApart(std::vector<Game>& games, Suffix suffix) {
    std::map<std::string, std::vector<Game*>> byName;
    for (Game& game : games) byName[game.name].push_back(&game);
    for (auto& [name, sharers] : byName)
        if (sharers.size() > 1)
            for (std::size_t place = 1; place <= sharers.size(); ++place) suffix(*sharers[place - 1], place);
}

void Name(std::vector<Game>& games) {
    for (Game& game : games) game.name = BaseName(game);
    TellApart(games, [](Game& game, std::size_t) {
        if (game.EmuTos()) (game.name += '-') += game.Row().version.substr(kEmuTos.size());
    });
    TellApart(games, [](Game& game, std::size_t place) {
        if (place == 1) return;
        (game.name += '-') += std::to_string(place);
        game.alternative = static_cast<int>(place);
    });
}

// A chip of a set: "even lane" is the HI chip (D15-D8), "odd lane" the LO
// one, as the chip layouts name them; "from 0x10000" in a set of two lanes
// puts it in block 1. A part the catalogue words otherwise keeps its words.
std::string ChipName(const KnownDump& row) {
    const std::string_view part = row.part;
    const bool even = part.find("even lane") != std::string_view::npos;
    if (!even && part.find("odd lane") == std::string_view::npos) return NamePart(part);
    std::string name = even ? "hi" : "lo";
    const std::size_t from = part.find("from 0x");
    if (from != std::string_view::npos) {
        std::uint64_t offset = 0;
        for (const char c : part.substr(from + 7)) {
            const char digit = Lower(c);
            if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) break;
            offset = offset * 16 + static_cast<std::uint64_t>(digit <= '9' ? digit - '0' : digit - 'a' + 10);
        }
        name += std::to_string(offset / (2 * row.size));
    }
    return name;
}

std::string Description(const Game& game) {
    const KnownDump& row = game.Row();
    std::string text = game.EmuTos() ? std::string(row.version) : "TOS " + std::string(row.version);
    std::string places = row.country == "all" ? "all languages" : std::string(row.country);
    if (!row.machine.empty()) places += (places.empty() ? "" : ", ") + std::string(row.machine);
    if (!places.empty()) text += " (" + places + ")";
    if (game.chipSet) text += ", " + std::to_string(game.images.size()) + " chips";
    if (game.alternative > 1) text += ", alternative " + std::to_string(game.alternative);
    return text;
}

DatRom RomOf(const Image& image, std::string name) {
    return {std::move(name), image.row->size, image.crc32, image.md5, image.sha1,
            image.badDump ? RomStatus::BadDump : RomStatus::Good};
}

}  // namespace

Dat CatalogueDat(std::span<const KnownDump> rows) {
    const std::vector<Image> images = Images(rows);
    std::vector<Game> games = Games(images);
    Name(games);

    Dat dat;
    dat.header = {"Atari TOS and EmuTOS (Quenlow)",
                  "Atari TOS and EmuTOS ROM images known to Quenlow " QUENLOW_VERSION,
                  QUENLOW_VERSION,
                  "Quenlow",
                  std::string(kNamingRule)};
    for (const Game& game : games) {
        DatGame& written = dat.games.emplace_back(DatGame{game.name, Description(game), {}});
        for (const Image* image : game.images)
            written.roms.push_back(
                RomOf(*image, game.chipSet ? game.name + "-" + ChipName(*image->row) + ".img" : game.name + ".img"));
    }
    std::sort(dat.games.begin(), dat.games.end(),
              [](const DatGame& first, const DatGame& second) { return first.name < second.name; });
    return dat;
}

CatalogueNames::CatalogueNames(const Catalogue& catalogue) : dat_(CatalogueDat(catalogue.Rows())) {}

std::optional<std::string> CatalogueNames::NameOf(const SizeAndHashes& file) const {
    for (const DatGame& game : dat_.games)
        for (const DatRom& rom : game.roms)
            if (SameImage(file, {rom.size, rom.crc32, rom.md5, rom.sha1})) return rom.name;
    return std::nullopt;
}

}  // namespace quenlow
