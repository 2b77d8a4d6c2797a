#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Conversions between the program's UTF-16 texts and the byte strings of
// files, consoles and POSIX paths.
namespace quenlow {

// Widens an ASCII text; used for texts the program composes itself.
std::u16string Ascii(std::string_view ascii);

// The decimal digits of a number, without grouping.
std::u16string DecimalText(std::uint64_t value);

// UTF-8 to UTF-16. A byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC00 + byte, so that a POSIX file name of any bytes survives
// the round trip through Utf8 unchanged.
std::u16string Utf16(std::string_view utf8);

// UTF-16 to UTF-8; the lone surrogates U+DC80..U+DCFF give back the bytes
// that Utf16 wrapped, any other unpaired surrogate becomes U+FFFD.
std::string Utf8(std::u16string_view utf16);

// The form of a word or phrase for `count` things: `one` for 1, `many` for
// any other count ("is" or "are" after "1 byte" and "2 bytes").
std::string_view ForCount(std::uint64_t count, std::string_view one, std::string_view many);

// `count` and the form of its noun, or of a phrase that starts with it, for
// that count: "1 game", "2 games", "1 byte differs", "0 bytes differ".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);

// How an error's text is shown, in the error box and on the console: with a
// full stop added when its last character comes after the full stop in
// character order (a letter or a digit, say), as it stands otherwise.
std::u16string WithFullStop(std::u16string text);

}  // namespace quenlow
