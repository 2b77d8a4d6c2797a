#include "inspect/header/IdentificationTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quenlow {
namespace {

struct ReleaseCase {
    const char16_t* key;
    const char16_t* version;  // nullptr: no release
    DateOrder order;
};

const ReleaseCase kReleaseCases[] = {
    {u"02222003", u"0.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"02232003", u"0.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"20030603", u"0.7 (EmuTOS)", DateOrder::YearMonthDay},
    {u"20050918", u"0.8.1 (EmuTOS)", DateOrder::YearMonthDay},
    {u"20100509", u"0.8.5 (EmuTOS)", DateOrder::YearMonthDay},
    {u"11082011", u"0.8.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"10252015", u"0.9.5 (EmuTOS)", DateOrder::MonthDayYear},
    {u"12142017", u"0.9.9.1 (EmuTOS)", DateOrder::MonthDayYear},
    {u"12232018", u"0.9.10 (EmuTOS)", DateOrder::MonthDayYear},
    {u"09012020", u"1.0 (EmuTOS)", DateOrder::MonthDayYear},
    {u"08162022", u"1.2.1 (EmuTOS)", DateOrder::MonthDayYear},
    {u"03172024", u"1.3 (EmuTOS)", DateOrder::MonthDayYear},
    {u"31012002", nullptr, {}},
    {u"0317202", nullptr, {}},
    {u"031720240", nullptr, {}},
    {u"", nullptr, {}},
};

TEST(IdentificationTables, FindRelease) {
    for (const auto& c : kReleaseCases) {
        const auto release = FindRelease(c.key);
        if (c.version == nullptr) {
            EXPECT_FALSE(release.has_value());
            continue;
        }
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->version, c.version);
        EXPECT_EQ(release->order, c.order);
    }
}

struct NationCase {
    const char16_t* romId;
    const char16_t* nation;  // nullptr: no nation
};

const NationCase kNationCases[] = {
    {u"D8", u"Swiss German modified"},
    {u"d8", nullptr},
    {u"0E", u"Russia"},
    {u"27", u"Russia"},
    {u"1B", u"Netherland"},
    {u"3F", u"Greece"},
    {u"0b", nullptr},
    {u"01", nullptr},
    {u"7", nullptr},
    {u"007", nullptr},
};

TEST(IdentificationTables, FindNation) {
    for (const auto& c : kNationCases) {
        const auto nation = FindNation(c.romId);
        if (c.nation == nullptr) {
            EXPECT_FALSE(nation.has_value());
        } else {
            EXPECT_EQ(nation, c.nation);
        }
    }
}

// A release key read in one order, as a date: year * 10000 + month * 100 +
// day, or nothing when the digits are no date of EmuTOS's time (2002-2030).
std::optional<int> DateOf(std::u16string_view key, DateOrder order) {
    if (key.size() != 8 || !std::all_of(key.begin(), key.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t length) {
        return std::stoi(std::string(key.begin() + at, key.begin() + at + length));
    };
    const bool yearFirst = order == DateOrder::YearMonthDay;
    const int year = yearFirst ? number(0, 4) : number(4, 4);
    const int month = yearFirst ? number(4, 2) : number(0, 2);
    const int day = yearFirst ? number(6, 2) : number(2, 2);
    constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 2002 || year > 2030 || month < 1 || month > 12 || day < 1 || day > kDays[month - 1])
        return std::nullopt;
    return year * 10000 + month * 100 + day;
}

// "0.9.10 (EmuTOS)" as {0, 9, 10}, so that versions compare as numbers.
std::vector<int> VersionNumbers(std::u16string_view version) {
    std::vector<int> numbers{0};
    for (const char16_t c : version.substr(0, version.find(u' '))) {
        if (c == u'.')
            numbers.push_back(0);
        else
            numbers.back() = numbers.back() * 10 + (c - u'0');
    }
    return numbers;
}

constexpr DateOrder Other(DateOrder order) {
    return order == DateOrder::YearMonthDay ? DateOrder::MonthDayYear : DateOrder::YearMonthDay;
}

// Each key is a real date in the order its row gives and in no other, so a
// row with the wrong order cannot pass; release dates and versions rise
// together down the table.
TEST(IdentificationTables, ReleaseKeysAreDatesInTheirOrderAndRiseWithTheVersions) {
    std::optional<int> previousDate;
    std::vector<int> previousVersion;
    for (const auto& row : Releases()) {
        SCOPED_TRACE(std::string(row.dateKey.begin(), row.dateKey.end()));
        const auto date = DateOf(row.dateKey, row.release.order);
        ASSERT_TRUE(date.has_value()) << "the key is no date in its row's order";
        EXPECT_FALSE(DateOf(row.dateKey, Other(row.release.order)).has_value()) << "the key reads in both orders";
        EXPECT_TRUE(row.release.version.ends_with(u" (EmuTOS)"));
        const auto version = VersionNumbers(row.release.version);
        if (previousDate) {
            EXPECT_GT(*date, *previousDate);
            // One release may be known with two build dates.
            EXPECT_GE(version, previousVersion);
            if (version == previousVersion) {
                EXPECT_LT(*date - *previousDate, 100);
            }
        }
        previousDate = date;
        previousVersion = version;
    }
}

// The releases that wrote their build date year first are one run, from 0.7
// to 0.8.5.
TEST(IdentificationTables, YearFirstReleasesAreThoseFrom07To085) {
    std::vector<std::u16string_view> yearFirst;
    bool runEnded = false;
    for (const auto& row : Releases()) {
        if (row.release.order == DateOrder::YearMonthDay) {
            EXPECT_FALSE(runEnded) << "a year-first release after a month-first one from 0.8.6 on";
            yearFirst.push_back(row.release.version);
        } else if (!yearFirst.empty()) {
            runEnded = true;
        }
    }
    ASSERT_FALSE(yearFirst.empty());
    EXPECT_EQ(yearFirst.front(), u"0.7 (EmuTOS)");
    EXPECT_EQ(yearFirst.back(), u"0.8.5 (EmuTOS)");
}

bool IsUppercaseHex(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

// The ROM ID is the low byte of the header's configuration word: the
// country code shifted left by one, with the PAL flag in bit 0. Where the
// code is one of the configuration word's known countries, the nation is
// that country, except in the two rows whose names the program has always
// shown otherwise.
TEST(IdentificationTables, NationsFollowTheCountryCodeOfTheirRomId) {
    const std::map<int, std::u16string_view> countries = {
        {0, u"USA"},           {1, u"Germany"},  {2, u"France"},       {3, u"United Kingdom"},
        {4, u"Spain"},         {5, u"Italy"},    {6, u"Sweden"},       {7, u"Swiss French"},
        {8, u"Swiss German"},  {9, u"Turkey"},   {10, u"Finland"},     {11, u"Norway"},
        {12, u"Denmark"},      {14, u"Netherland"}, {15, u"Czech"},    {16, u"Hungary"},
        {17, u"Poland"},       {19, u"Russia"},  {24, u"Romania"},     {31, u"Greece"},
        {127, u"Multilanguage"},
    };
    const std::map<std::u16string_view, std::u16string_view> namedOtherwise = {
        {u"0E", u"Russia"},      // code 7, Swiss French
        {u"1B", u"Netherland"},  // code 13, Saudi Arabia
    };
    std::vector<std::u16string_view> seen;
    for (const auto& row : Nations()) {
        const std::string id(row.romId.begin(), row.romId.end());
        SCOPED_TRACE(id);
        ASSERT_EQ(row.romId.size(), 2u);
        ASSERT_TRUE(IsUppercaseHex(row.romId[0]) && IsUppercaseHex(row.romId[1]));
        EXPECT_EQ(std::count(seen.begin(), seen.end(), row.romId), 0) << "ROM ID listed twice";
        seen.push_back(row.romId);

        const int country = std::stoi(id, nullptr, 16) >> 1;
        if (const auto other = namedOtherwise.find(row.romId); other != namedOtherwise.end()) {
            EXPECT_EQ(row.nation, other->second);
        } else if (const auto known = countries.find(country); known != countries.end()) {
            EXPECT_EQ(row.nation, known->second);
        }
    }
}

}  // namespace
}  // namespace quenlow
