#include "inspect/system/UniqueHandle.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quenlow {
namespace {

// Handles that are numbers, -1 holding nothing, whose releases are noted:
// a handle released twice, or never, shows in the list.
std::vector<int> released;

struct NotedHandle {
    using Handle = int;
    static constexpr Handle Empty() noexcept { return -1; }
    static bool Holds(Handle handle) noexcept { return handle >= 0; }
    static void Release(Handle handle) noexcept { released.push_back(handle); }
};
using Owner = UniqueHandle<NotedHandle>;

TEST(UniqueHandle, EachHandleIsReleasedOnceWhereverItsOwnerMoves) {
    released.clear();
    {
        Owner first(1), second(2);
        Owner moved(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(moved.get(), 1);
        second = std::move(moved);  // 2 goes, 1 stays with `second`
        EXPECT_EQ(released, std::vector<int>{2});
        Owner& same = second;
        second = std::move(same);  // moved onto itself: still held
        EXPECT_EQ(second.get(), 1);
        second.reset(3);
        EXPECT_EQ(released, (std::vector<int>{2, 1}));
        const int given = second.release();
        EXPECT_EQ(given, 3);
        EXPECT_FALSE(second);
    }
    EXPECT_EQ(released, (std::vector<int>{2, 1})) << "a handle given up or moved away was released";
}

TEST(UniqueHandle, WhatHoldsNothingIsNeverReleased) {
    released.clear();
    {
        const Owner failed(-1);  // as a failed open gives
        EXPECT_FALSE(failed);
        Owner empty;
        empty.reset(-1);
        EXPECT_EQ(empty.get(), -1);
    }
    EXPECT_TRUE(released.empty());
}

}  // namespace
}  // namespace quenlow
