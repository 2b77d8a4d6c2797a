#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// How an enum's values are named, everywhere in the core: as data, one name
// for each value in the enum's order, looked up by the value itself.
//   inline constexpr EnumNames<Fault, Fault::Different> kFaultCodes{"stuck-data-line", ..., "different"};
// `Last` is the enum's last value: a name too few or too many does not
// compile.
namespace quenlow {

template <typename Enum, Enum Last, typename Name = std::string_view>
class EnumNames {
public:
    static constexpr std::size_t kCount = static_cast<std::size_t>(Last) + 1;

    template <typename... Names>
    constexpr explicit EnumNames(Names... names) : names_{Name(names)...} {
        static_assert(sizeof...(Names) == kCount, "one name for each value of the enum");
    }

    constexpr const Name& operator[](Enum value) const { return names_[static_cast<std::size_t>(value)]; }
    static constexpr std::size_t size() { return kCount; }

private:
    std::array<Name, kCount> names_;
};

}  // namespace quenlow
