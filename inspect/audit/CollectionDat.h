#pragma once

#include "inspect/audit/Audit.h"
#include "inspect/dat/Dat.h"

// A DAT of what an audit found, so that a ROM manager can check the
// collection again later.
namespace quenlow {

// Each image once, a game each, named as the catalogue's DAT names the image
// where the catalogue knows it (CatalogueNames), else after the file or
// member; a chip set's game holds its chips' files. Files that are no TOS
// image are left out.
Dat CollectionDat(const AuditResult& result);

}  // namespace quenlow
