#pragma once

#include <cstdint>
#include <utility>

// The one move-only owner of a handle of the system's, for every kind: a
// kind is a Traits type saying what the handle is, which value holds
// nothing, and how it is released. Copying is deleted, as a copy would
// release the handle twice.
namespace quenlow {

template <typename Traits>
class UniqueHandle {
public:
    using Handle = typename Traits::Handle;

    UniqueHandle() = default;
    // Takes `handle`; one that holds nothing (as a failed open gives) is empty.
    explicit UniqueHandle(Handle handle) noexcept : handle_(Traits::Holds(handle) ? handle : Traits::Empty()) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::Holds(handle_); }

    // Releases what is held and takes `handle` instead.
    void reset(Handle handle = Traits::Empty()) noexcept {
        const Handle previous = std::exchange(handle_, Traits::Holds(handle) ? handle : Traits::Empty());
        if (Traits::Holds(previous)) Traits::Release(previous);
    }
    // Gives the handle up without releasing it: someone else owns it now.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::Empty()); }

private:
    Handle handle_ = Traits::Empty();
};

// A handle that a null value leaves empty, released by `Free`: windows, fonts
// and other objects of the window layer.
template <typename H, auto Free>
struct ReleasedBy {
    using Handle = H;
    static constexpr Handle Empty() noexcept { return nullptr; }
    static bool Holds(Handle handle) noexcept { return handle != nullptr; }
    static void Release(Handle handle) noexcept { Free(handle); }
};

// An open file or another object of the kernel's: a POSIX file descriptor,
// or a Windows HANDLE (which is a pointer; INVALID_HANDLE_VALUE, all bits
// set, and null both hold nothing). The system's headers stay out of the
// core's headers: Release is defined in each system's FileServices file.
struct SystemHandleTraits {
#ifdef _WIN32
    using Handle = void*;
    static Handle Empty() noexcept { return nullptr; }
    static bool Holds(Handle handle) noexcept {
        return handle != nullptr && reinterpret_cast<std::uintptr_t>(handle) != ~std::uintptr_t{0};
    }
#else
    using Handle = int;
    static constexpr Handle Empty() noexcept { return -1; }
    static bool Holds(Handle handle) noexcept { return handle >= 0; }
#endif
    static void Release(Handle handle) noexcept;
};

using UniqueSystemHandle = UniqueHandle<SystemHandleTraits>;

}  // namespace quenlow
