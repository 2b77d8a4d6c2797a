/*
 * Checks two lookups, FindRelease by a date key and FindNation by a ROM identifier, against tables
 * of expected answers. A null pointer in a row marks a key that must find nothing; the loops
 * expect an empty optional there and the row's values otherwise.
 */
#include "inspect/IdentificationTables.h"

#include <gtest/gtest.h>

namespace quenlow {
namespace {

struct ReleaseCase {
    const char16_t* key;
    const char16_t* version;  // nullptr: no release
    DateOrder order;
};

// 31012002 has eight digits like the listed keys and still finds nothing. 0317202 and 031720240
// are the listed 03172024 one digit short and one too long, so a prefix match would fail here.
const ReleaseCase kReleaseCases[] = {
    {u"02222003", u"0.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"02232003", u"0.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"20030603", u"0.7 (EmuTOS)", DateOrder::YearMonthDay},
    {u"20100509", u"0.8.5 (EmuTOS)", DateOrder::YearMonthDay},
    {u"11082011", u"0.8.6 (EmuTOS)", DateOrder::MonthDayYear},
    {u"12142017", u"0.9.9.1 (EmuTOS)", DateOrder::MonthDayYear},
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
        // ASSERT, because the next lines dereference the optional.
        ASSERT_TRUE(release.has_value());
        EXPECT_EQ(release->version, c.version);
        EXPECT_EQ(release->order, c.order);
    }
}

struct NationCase {
    const char16_t* romId;
    const char16_t* nation;  // nullptr: no nation
};

// D8 is found and d8 is not: letter case counts, as does length.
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

}  // namespace
}  // namespace quenlow
