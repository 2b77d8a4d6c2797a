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

// A name (of a file, a folder or an archive's member) as the text output and
// CSV show it: UTF-8, with every control character escaped so that a name
// can never start a line of its own or steer a terminal: \n, \r and \t,
// \x1b for the others below a space and DEL, \u009b for those of
// U+0080-U+009F. What names no character is escaped too: a byte that is no
// UTF-8 (as Utf16 wraps it) as \xff, any other unpaired surrogate, which
// only a Windows name holds, as \ud800. A backslash stays, as Windows paths
// hold it.
std::string ShownName(std::u16string_view name);
inline std::string ShownName(std::string_view utf8) { return ShownName(Utf16(utf8)); }

// Whether Utf8 gives `name` exactly, as valid UTF-8: it holds no byte that is
// no UTF-8 and no unpaired surrogate.
bool IsExactInUtf8(std::u16string_view name);

// The bytes of `name` as Utf8 gives them, but exactly: a byte that is no
// UTF-8 as it stands, any other unpaired surrogate in the three bytes UTF-8
// would give it were it a character (as WTF-8 keeps Windows names).
std::string NameBytes(std::u16string_view name);

// How an error's text is shown, in the error box and on the console: with a
// full stop added when its last character comes after the full stop in
// character order (a letter or a digit, say), as it stands otherwise.
std::u16string WithFullStop(std::u16string text);

}  // namespace quenlow
