#pragma once

#include <optional>
#include <span>
#include <string>

#include "inspect/dat/Dat.h"
#include "inspect/dump/KnownDumps.h"

// The catalogue of known dumps as a DAT, so that ROM managers can check and
// name a collection by it. One game per image; rows of several sources are
// one image when they have its size and part, a hash they both list agrees
// and none disagrees, and its rom then carries every hash they list. A rom
// is a bad dump when a source flags it. The chips of one set, as one source
// lists them, are the roms of one game.
//
// The names, as the DAT's header comment says them too:
// - Atari's TOS: tos + the version's digits + the country in lower case, sg
//   for CH-DE and sf for CH-FR (Swiss German, Swiss French), nothing when
//   the catalogue gives no country: tos206de, tos104sg, tos404.
// - EmuTOS: etos + the size in KiB + the language, k for all languages, as
//   EmuTOS names its own files: etos192uk, etos1024k.
// - Where names clash, EmuTOS images add their version (etos192uk-1.3); what
//   still clashes adds -2, -3, ... in the catalogue's order, whole images
//   before chip sets (tos104de, tos104de-2).
// - A rom is the game's name + .img; a chip's rom adds its chip, hi or lo
//   for the even or odd bytes and the block counted from 0 where the set has
//   several: tos10xde-hi0.img.
namespace quenlow {

Dat CatalogueDat(std::span<const KnownDump> rows);

// The catalogue's file name of each image it knows: the rom name its DAT
// gives the image, so that collecting, a collection's DAT and the
// catalogue's own DAT name an image alike.
class CatalogueNames {
public:
    // Of every row of `catalogue`: the built-in rows, then those added.
    explicit CatalogueNames(const Catalogue& catalogue);

    // The rom name of the image a file of that size and those hashes is, by
    // SameImage: "tos206de.img", "tos10xde-hi0.img"; none when the catalogue
    // lists no such image.
    std::optional<std::string> NameOf(const SizeAndHashes& file) const;

private:
    Dat dat_;
};

}  // namespace quenlow
