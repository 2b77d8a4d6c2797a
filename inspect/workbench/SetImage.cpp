#include "inspect/workbench/SetImage.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <set>

#include "inspect/dump/ByteReading.h"
#include "inspect/dump/ChipLayouts.h"
#include "inspect/dump/DumpReport.h"
#include "inspect/dump/DumpTables.h"
#include "inspect/header/HeaderLayout.h"
#include "inspect/workbench/FixChecksums.h"
#include "inspect/workbench/Refusal.h"

namespace quenlow {
namespace {

// The extended header's length, counted from its tag, that reaches the boot
// delay: 0x19 at least (EmuTOS tools/boot-delay.c, OSXH_MIN_VERS).
constexpr std::uint32_t kBootDelayReach = header::kOsxhBootDelay - header::kOsxhTag + 1;

// The country code of EmuTOS's multi-language word, which the report names "all".
constexpr int kAllCountries = header::kMultiLanguageConf >> 1;

// The boot delay EmuTOS's extended header holds, where its length reaches it.
std::optional<int> BootDelayOf(std::span<const std::uint8_t> bytes) {
    if (!HasText(bytes, header::kEmuTosTag, header::kEmuTosTagText) || !HasText(bytes, header::kOsxhTag, header::kOsxhTagText))
        return std::nullopt;
    const auto length = Long(bytes, header::kOsxhLength);
    if (!length || *length < kBootDelayReach || bytes.size() <= header::kOsxhBootDelay) return std::nullopt;
    return bytes[header::kOsxhBootDelay];
}

// The configuration word with `settings` set. A country sets the video as
// EmuTOS's tos-lang-change does (US NTSC, every other PAL), and a video asked
// for besides wins; country 127 gives back the multi-language word itself.
std::uint16_t ConfAsked(std::uint16_t conf, const ImageSettings& settings) {
    if (settings.country) conf = static_cast<std::uint16_t>(*settings.country << 1 | (*settings.country != 0 ? 1 : 0));
    if (settings.video) conf = static_cast<std::uint16_t>((conf & ~1u) | (*settings.video == Video::Pal ? 1u : 0u));
    return conf;
}

std::string CountryText(int code) {
    const auto country = CountryOfCode(code);
    return std::to_string(code) + (country ? " (" + std::string(*country) + ")" : "");
}

[[noreturn]] void RefuseProblem(const DumpReport& report) {
    const DumpProblem& problem = report.problems.front();
    Remedy remedy;
    if (problem.code == Problem::ByteSwapped || problem.code == Problem::OverDump || problem.code == Problem::BlankFill)
        remedy = {RemedyKind::RepairFirst};
    // The problem's text says to read a bad read again; a patch meant has
    // its checksums stored first.
    if (problem.code == Problem::BadRomCrc) remedy = {RemedyKind::StoreChecksumsFirst};
    if (problem.code == Problem::SplitChip) remedy = {RemedyKind::JoinChips};
    throw Refusal("The image has a problem, and the image set would keep it:\n  " + std::string(NameOf(problem.code)) +
                      ": " + problem.text,
                  remedy);
}

// Refuses what the image does not take, before anything is changed.
void RefuseUntaken(std::span<const std::uint8_t> image, const DumpReport& report, const ImageSettings& settings) {
    if (report.kind == RomKind::RamTos)
        throw Refusal("The file is a RAM TOS, loaded from disk (it starts 46 FC 27 00): its header is not where a ROM "
                      "image has it, and nothing is set in it.");
    if (report.kind != RomKind::Tos && report.kind != RomKind::EmuTos)
        throw Refusal("The file has no TOS header (it does not start 60 2E): there is nothing to set in it.");
    const bool emuTos = report.kind == RomKind::EmuTos;
    const std::uint16_t conf = *Word(image, header::kOsConf);
    const bool multiLanguage = emuTos && conf == header::kMultiLanguageConf;
    // Country 127 is no language of its own: tos-lang-change calls it
    // "Multilanguage (all countries are supported, TOS >= v4.0)", and EmuTOS
    // builds its multi-language images with the whole word 0x00FF.
    const bool allCountries = report.countryCode == kAllCountries;
    if (settings.country && !emuTos && allCountries)
        throw Refusal("This TOS's header country code is " + CountryText(*report.countryCode) +
                      ": it was built with all its languages, and nothing confirms that a country in its header "
                      "changes the one it shows. A country is set only in EmuTOS's multi-language images.");
    if (settings.country && !emuTos)
        throw Refusal("Atari's TOS has its language built in: its header's country code, " +
                      CountryText(*report.countryCode) +
                      ", names the one it was built for, and another would not change what it shows. Another "
                      "language is another TOS image.");
    if (settings.country && allCountries && !multiLanguage)
        throw Refusal("This EmuTOS image's configuration word at 0x1C is 0x" + HexDigits(conf, 4) +
                      ": country 127 (all) with the PAL bit clear, which EmuTOS's multi-language images are not "
                      "built with (theirs is 0x00FF). A country is set only in an image as built.");
    if (settings.country && !multiLanguage)
        throw Refusal("This EmuTOS image has its language built in (its header's country code is " +
                      CountryText(*report.countryCode) +
                      "): a country is set only in EmuTOS's multi-language images, whose code is 127 (all) as they are "
                      "built. An image whose country was set already says so too: set it in the image as built.");
    if (settings.video && multiLanguage && !settings.country)
        throw Refusal("This EmuTOS image is multi-language (its header's country code is 127, all): it takes its video "
                      "from the country it starts in, which its header does not name yet.",
                      {RemedyKind::SetCountryToo});
    if (settings.video && settings.country == 127)
        throw Refusal("Country 127 (all) leaves the language and the video to EmuTOS's build and the machine's NVRAM: "
                      "a video is set together with a country of its own.");
    if (settings.bootDelay && !emuTos)
        throw Refusal("Atari's TOS has no boot delay in its header: only EmuTOS's extended header holds one.");
    if (settings.bootDelay && !HasText(image, header::kOsxhTag, header::kOsxhTagText))
        throw Refusal("This EmuTOS image has no extended header (OSXH at 0x34, from EmuTOS 1.0 on), which holds the "
                      "boot delay: an older EmuTOS has none.");
    if (settings.bootDelay && !BootDelayOf(image))
        throw Refusal("This EmuTOS image's extended header is " + std::to_string(*Long(image, header::kOsxhLength)) +
                      " bytes long and ends before the boot delay (byte 0x4C, which a length of " +
                      std::to_string(kBootDelayReach) + " reaches): this EmuTOS has none.");
}

// The fields `settings` touch, as `bytes` hold them.
ImageSettings Fields(const DumpReport& report, std::span<const std::uint8_t> bytes, const ImageSettings& settings) {
    ImageSettings fields;
    if ((settings.video || settings.country) && report.video)
        fields.video = *report.video == kVideoNames[Video::Pal] ? Video::Pal : Video::Ntsc;
    if (settings.country) fields.country = report.countryCode;
    if (settings.bootDelay) fields.bootDelay = BootDelayOf(bytes);
    return fields;
}

std::string Hex(std::size_t offset) { return "0x" + HexDigits(offset, 2); }

}  // namespace

std::optional<int> CountryNamed(std::string_view word) {
    int number = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
    const bool isNumber = error == std::errc() && end == word.data() + word.size();
    for (const CountryRow& row : kCountries) {
        const bool named = std::ranges::equal(word, row.country, [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
        if (named || (isNumber && number == row.code)) return row.code;
    }
    return std::nullopt;
}

SetResult SetImage(const Catalogue& catalogue, std::span<const std::uint8_t> image, const ImageSettings& settings) {
    const DumpReport report = ReportDump(catalogue, image, true);
    if (!report.problems.empty()) RefuseProblem(report);
    RefuseUntaken(image, report, settings);

    SetResult result;
    result.image.assign(image.begin(), image.end());
    const std::uint16_t conf = ConfAsked(*Word(image, header::kOsConf), settings);
    result.image[header::kOsConf] = static_cast<std::uint8_t>(conf >> 8);
    result.image[header::kOsConf + 1] = static_cast<std::uint8_t>(conf);
    if (settings.bootDelay) result.image[header::kOsxhBootDelay] = static_cast<std::uint8_t>(*settings.bootDelay);
    // The chips that hold a changed byte no longer check to zero.
    if (report.romCrc == RomCrc::Good) {
        result.image = FixChecksums(result.image);
        result.checksumsStored = true;
    }
    if (const auto mismatch = SetMismatch(catalogue, image, result.image, settings))
        throw Refusal("The image set does not read back as asked (" + *mismatch + "): nothing is written.");

    result.before = Fields(report, image, settings);
    result.after = Fields(ReportDump(catalogue, result.image, true), result.image, settings);
    for (std::size_t at = 0; at < image.size(); ++at)
        if (image[at] != result.image[at]) result.changed.push_back({at, image[at], result.image[at]});
    return result;
}

std::optional<std::string> SetMismatch(const Catalogue& catalogue, std::span<const std::uint8_t> image,
                                       std::span<const std::uint8_t> set, const ImageSettings& settings) {
    if (set.size() != image.size()) return "it is " + SizeText(set.size()) + ", not " + SizeText(image.size());
    const DumpReport before = ReportDump(catalogue, image, true), after = ReportDump(catalogue, set, true);
    if (!after.problems.empty())
        return "it has a problem: " + std::string(NameOf(after.problems.front().code)) + ": " + after.problems.front().text;
    if (after.romCrc != before.romCrc)
        return "its ROM checksum is " + std::string(NameOf(after.romCrc)) + ", not " + std::string(NameOf(before.romCrc));

    const std::uint16_t conf = ConfAsked(*Word(image, header::kOsConf), settings);
    const std::string_view video = kVideoNames[conf & 1 ? Video::Pal : Video::Ntsc];
    if ((settings.video || settings.country) && after.video != video)
        return "its video reads " + std::string(after.video.value_or("nothing")) + ", not " + std::string(video);
    if (settings.country && after.countryCode != settings.country)
        return "its country code reads " + (after.countryCode ? std::to_string(*after.countryCode) : "nothing") +
               ", not " + std::to_string(*settings.country);
    if (settings.bootDelay && BootDelayOf(set) != settings.bootDelay)
        return "its boot delay does not read " + std::to_string(*settings.bootDelay);

    std::set<std::size_t> touched;
    if (settings.video || settings.country) touched.insert({header::kOsConf, header::kOsConf + 1});
    if (settings.bootDelay) touched.insert(header::kOsxhBootDelay);
    const auto head = HeaderOf(image);
    if (const ChipLayout* layout = head && before.kind == RomKind::Tos ? ChecksummedLayoutOf(*head) : nullptr)
        for (std::size_t chip = 0; chip < ChipCount(*layout); ++chip)
            touched.insert({ImageOffset(*layout, chip, ChipSize(*layout) - 2), ImageOffset(*layout, chip, ChipSize(*layout) - 1)});
    for (std::size_t at = 0; at < image.size(); ++at)
        if (image[at] != set[at] && !touched.contains(at))
            return "byte " + Hex(at) + " changed, which nothing set touches";
    return std::nullopt;
}

}  // namespace quenlow
