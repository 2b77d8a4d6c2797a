#pragma once

#include <string>

namespace quenlow {

// The seven texts of the details window, each named after the read-only edit
// that shows it. All are empty until a load writes them; a load that stops
// early leaves the ones it did not reach as they were.
struct DetailsFields {
    std::u16string TName;    // the file's name
    std::u16string ROMDate;  // the file's last-write time, DD/MM/YYYY HH:NN
    std::u16string Edit4;    // the file's size in bytes
    std::u16string ROMID;    // header byte 29 in hexadecimal
    std::u16string Edit2;    // the nation that ROMID stands for
    std::u16string tVer;     // TOS version or EmuTOS release
    std::u16string tDate;    // TOS build date

    bool operator==(const DetailsFields&) const = default;
};

}  // namespace quenlow
