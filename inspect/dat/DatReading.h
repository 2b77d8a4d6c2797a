#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "inspect/dat/Dat.h"

// Reading DAT files as ROM managers write them: Logiqx XML (a <datafile> of
// <game> elements, or MAME's <machine> elements) and clrmamepro text
// (`clrmamepro ( ... )`, then `game ( ... )` or `resource ( ... )` blocks),
// told apart by their content. Unknown keys and elements are passed over and
// hashes may be in either case, as ROM managers allow; a malformed DAT is
// refused with a DatError naming its line. The XML is read without fetching
// any DTD, and no entity is expanded beyond XML's own five and character
// references: a DOCTYPE that declares entities of its own is refused.
namespace quenlow {

// Far more than any DAT of Atari's ROMs needs, and little enough to hold in
// memory with the parsed tree beside it.
inline constexpr std::uint64_t kLargestDat = 64 * 1024 * 1024;

// The DAT at `path`, read with other readers let in. Throws DatError (named
// by `path` as given, escaped as a shown name) for a folder, a pipe, a file larger than
// kLargestDat, and a malformed DAT; the load's InspectError when the file
// cannot be opened.
Dat ReadDatFile(const std::u16string& path);

// The DAT `text` holds; `fileName` names it in errors.
Dat ReadDatText(std::string_view text, const std::u16string& fileName);

}  // namespace quenlow
