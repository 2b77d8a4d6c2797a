#include "inspect/system/Text.h"

#include <cstdio>

namespace quenlow {

std::u16string Ascii(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

std::u16string WithFullStop(std::u16string text) {
    if (!text.empty() && text.back() > u'.') text += u'.';
    return text;
}

std::u16string DecimalText(std::uint64_t value) {
    return Ascii(std::to_string(value));
}

std::string_view ForCount(std::uint64_t count, std::string_view one, std::string_view many) {
    return count == 1 ? one : many;
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
    return (std::to_string(count) += ' ') += ForCount(count, one, many);
}

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
// A byte that is no UTF-8, as Utf16 wraps it.
bool IsWrappedByte(char16_t unit) { return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF; }

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes one well-formed UTF-8 sequence at the start of `in`, returning its
// length, or 0 when the bytes there are not one (overlong, surrogate, too big).
std::size_t DecodeOne(std::string_view in, char32_t& code) {
    const auto lead = static_cast<unsigned char>(in[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) { code = lead; return 1; }
    if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1F; minimum = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0F; minimum = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07; minimum = 0x10000; }
    else return 0;
    if (in.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(in[i]);
        if (!IsContinuation(byte)) return 0;
        code = (code << 6) | (byte & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::u16string Utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        char32_t code = 0;
        std::size_t length = DecodeOne(utf8, code);
        if (length == 0) {
            out += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(utf8[0]));
            length = 1;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
        utf8.remove_prefix(length);
    }
    return out;
}

std::string Utf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() &&
            utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        } else if (IsWrappedByte(unit)) {
            out += static_cast<char>(unit - kEscapeBase);
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            AppendUtf8(out, 0xFFFD);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

namespace {

// The surrogate pair at `at`, or a lone unit, as Utf8 gives it; 0 where
// `at` holds an unpaired surrogate.
std::size_t CharacterAt(std::u16string_view name, std::size_t at) {
    if (IsHighSurrogate(name[at])) return at + 1 < name.size() && IsLowSurrogate(name[at + 1]) ? 2 : 0;
    return IsLowSurrogate(name[at]) ? 0 : 1;
}

std::string Escape(const char* form, unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

}  // namespace

std::string ShownName(std::u16string_view name) {
    std::string shown;
    shown.reserve(name.size());
    for (std::size_t at = 0; at < name.size();) {
        const char16_t unit = name[at];
        const std::size_t length = CharacterAt(name, at);
        if (length == 0)
            shown += IsWrappedByte(unit) ? Escape("\\x%02x", unit - kEscapeBase) : Escape("\\u%04x", unit);
        else if (unit == u'\n')
            shown += "\\n";
        else if (unit == u'\r')
            shown += "\\r";
        else if (unit == u'\t')
            shown += "\\t";
        else if (unit < 0x20 || unit == 0x7F)
            shown += Escape("\\x%02x", unit);
        else if (unit >= 0x80 && unit <= 0x9F)
            shown += Escape("\\u%04x", unit);
        else
            shown += Utf8(name.substr(at, length));
        at += length == 0 ? 1 : length;
    }
    return shown;
}

bool IsExactInUtf8(std::u16string_view name) {
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = CharacterAt(name, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string NameBytes(std::u16string_view name) {
    std::string bytes;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const std::size_t length = CharacterAt(name, at);
        if (length == 2) {
            bytes += Utf8(name.substr(at, 2));
            ++at;
        } else if (IsWrappedByte(name[at])) {
            bytes += static_cast<char>(name[at] - kEscapeBase);
        } else {
            AppendUtf8(bytes, name[at]);
        }
    }
    return bytes;
}

}  // namespace quenlow
