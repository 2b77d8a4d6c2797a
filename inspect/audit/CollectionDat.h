#pragma once

#include "inspect/audit/Audit.h"
#include "inspect/dat/Dat.h"

// A DAT of what an audit found, so that a ROM manager can check the
// collection again later.
namespace quenlow {

// Each image once, a game each, named as the catalogue's DAT names the image
// where `catalogue` knows it (CatalogueNames), else after the file or
// member without its ending; a rom takes its game's name and the file's
// ending, a chip set's chips their files' names where free, else the game's
// name and their chip as split names them. Games and
// roms differ by FileNameKey, as collect needs them to. A repairable dump's
// game lists its image once repaired; a bad dump's rom is flagged so. Files
// that are no TOS image are left out.
Dat CollectionDat(const Catalogue& catalogue, const AuditResult& result);

}  // namespace quenlow
