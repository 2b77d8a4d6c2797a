// Writes the catalogue DAT, as Logiqx XML, to standard output, for the
// check against the Logiqx DTD.
#include <iostream>

#include "inspect/dat/CatalogueDat.h"
#include "inspect/dat/DatWriting.h"

int main() {
    std::cout << quenlow::LogiqxText(quenlow::CatalogueDat(quenlow::KnownDumps()));
    return std::cout.flush() ? 0 : 1;
}
