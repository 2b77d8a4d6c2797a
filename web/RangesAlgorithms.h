#pragma once

// The web page's C++ library, emscripten's libc++ 13, has C++20's ranges but
// not yet their algorithms, which came with libc++ 15. These are the ones
// the program calls, each over the std:: algorithm of the same name, in the
// forms it calls them; web/CMakeLists.txt puts this file before every source
// of the web build, and only there. With a newer libc++ it adds nothing.
#include <algorithm>
#include <functional>
#include <iterator>
#include <ranges>
#include <utility>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 15000

namespace std::ranges {
namespace quenlow_web {

template <class Test, class Projection>
constexpr auto Projected(Test& test, Projection& projection) {
    return [&](auto&& item) -> bool { return std::invoke(test, std::invoke(projection, item)); };
}

template <class Order, class Projection>
constexpr auto ProjectedOrder(Order& order, Projection& projection) {
    return [&](auto&& a, auto&& b) -> bool {
        return std::invoke(order, std::invoke(projection, a), std::invoke(projection, b));
    };
}

// sort and stable_sort: a range, an order, a projection.
template <bool Stable>
struct SortRange {
    template <range Range, class Order = ranges::less, class Projection = identity>
    constexpr void operator()(Range&& items, Order order = {}, Projection projection = {}) const {
        if constexpr (Stable) std::stable_sort(ranges::begin(items), ranges::end(items), ProjectedOrder(order, projection));
        else std::sort(ranges::begin(items), ranges::end(items), ProjectedOrder(order, projection));
    }
};

// min_element and max_element: a range or two iterators, an order, a projection.
template <bool Greatest>
struct ExtremeElement {
    template <class Iterator, class Sentinel, class Order = ranges::less, class Projection = identity>
        requires input_or_output_iterator<Iterator>
    constexpr Iterator operator()(Iterator first, Sentinel last, Order order = {}, Projection projection = {}) const {
        if constexpr (Greatest) return std::max_element(first, last, ProjectedOrder(order, projection));
        else return std::min_element(first, last, ProjectedOrder(order, projection));
    }
    template <range Range, class Order = ranges::less, class Projection = identity>
    constexpr auto operator()(Range&& items, Order order = {}, Projection projection = {}) const {
        return (*this)(ranges::begin(items), ranges::end(items), order, projection);
    }
};

// all_of, any_of, none_of, find_if and count_if: a range, a test, a projection.
#define QUENLOW_WEB_TEST_OVER_RANGE(Name, algorithm)                                                  \
    struct Name {                                                                                     \
        template <range Range, class Test, class Projection = identity>                              \
        constexpr auto operator()(Range&& items, Test test, Projection projection = {}) const {      \
            return std::algorithm(ranges::begin(items), ranges::end(items), Projected(test, projection)); \
        }                                                                                             \
    };
QUENLOW_WEB_TEST_OVER_RANGE(AllOf, all_of)
QUENLOW_WEB_TEST_OVER_RANGE(AnyOf, any_of)
QUENLOW_WEB_TEST_OVER_RANGE(NoneOf, none_of)
QUENLOW_WEB_TEST_OVER_RANGE(FindIf, find_if)
QUENLOW_WEB_TEST_OVER_RANGE(CountIf, count_if)
#undef QUENLOW_WEB_TEST_OVER_RANGE

struct Find {
    template <range Range, class Value, class Projection = identity>
    constexpr auto operator()(Range&& items, const Value& value, Projection projection = {}) const {
        return std::find_if(ranges::begin(items), ranges::end(items),
                            [&](auto&& item) { return std::invoke(projection, item) == value; });
    }
};

struct Count {
    template <range Range, class Value>
    constexpr auto operator()(Range&& items, const Value& value) const {
        return std::count(ranges::begin(items), ranges::end(items), value);
    }
};

struct Equal {
    template <range First, range Second, class Same = ranges::equal_to>
    constexpr bool operator()(First&& first, Second&& second, Same same = {}) const {
        return std::equal(ranges::begin(first), ranges::end(first), ranges::begin(second), ranges::end(second), same);
    }
};

template <class First, class Second>
struct Mismatched {
    First in1;
    Second in2;
};

struct Mismatch {
    template <range First, range Second>
    constexpr auto operator()(First&& first, Second&& second) const {
        auto [in1, in2] = std::mismatch(ranges::begin(first), ranges::end(first), ranges::begin(second),
                                        ranges::end(second));
        return Mismatched<decltype(in1), decltype(in2)>{in1, in2};
    }
};

struct Transform {
    template <range Range, class Output, class Operation>
    constexpr Output operator()(Range&& items, Output output, Operation operation) const {
        return std::transform(ranges::begin(items), ranges::end(items), output, operation);
    }
};

struct Move {
    template <range Range, class Output>
    constexpr Output operator()(Range&& items, Output output) const {
        return std::move(ranges::begin(items), ranges::end(items), output);
    }
};

}  // namespace quenlow_web

inline constexpr quenlow_web::AllOf all_of{};
inline constexpr quenlow_web::AnyOf any_of{};
inline constexpr quenlow_web::NoneOf none_of{};
inline constexpr quenlow_web::FindIf find_if{};
inline constexpr quenlow_web::CountIf count_if{};
inline constexpr quenlow_web::Find find{};
inline constexpr quenlow_web::Count count{};
inline constexpr quenlow_web::Equal equal{};
inline constexpr quenlow_web::Mismatch mismatch{};
inline constexpr quenlow_web::Transform transform{};
inline constexpr quenlow_web::Move move{};
inline constexpr quenlow_web::SortRange<false> sort{};
inline constexpr quenlow_web::SortRange<true> stable_sort{};
inline constexpr quenlow_web::ExtremeElement<false> min_element{};
inline constexpr quenlow_web::ExtremeElement<true> max_element{};

}  // namespace std::ranges

#endif
