#pragma once

#include <string>

#include "inspect/dat/Dat.h"

// Writing a DAT for ROM managers, as UTF-8 text: Logiqx XML, valid against
// the Logiqx datafile DTD 1.5 when it has a game at least (the DTD asks for
// one), or clrmamepro text. Each rom gives its size and the hashes it has,
// and its status unless good. The XML escapes what XML must; clrmamepro's
// texts are quoted, with \" for a quotation mark and \\ for a backslash
// where one could be read as an escape.
namespace quenlow {

std::string LogiqxText(const Dat& dat);

// Throws std::invalid_argument for a text with a line break or another
// control character, which a line-by-line format cannot hold.
std::string ClrmameproText(const Dat& dat);

std::string DatText(const Dat& dat, DatFormat format);

}  // namespace quenlow
