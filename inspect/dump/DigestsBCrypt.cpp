#include "inspect/dump/Digests.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "inspect/system/UniqueHandle.h"

namespace quenlow {
namespace {

[[noreturn]] void Refused() {
    throw std::runtime_error("CNG cannot compute a digest");
}

using UniqueModule = UniqueHandle<ReleasedBy<HMODULE, &FreeLibrary>>;

// bcrypt.dll is loaded at the first digest, not with the program: under Wine
// it brings a whole TLS library along, a seventh of the window program's
// start-up, and most runs of the window program never hash anything before
// the user picks a file. It comes from the system folder by its full path,
// so that no copy beside a file the user opened can stand in for it.
UniqueModule LoadSystemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) Refused();
    const std::wstring path = std::wstring(folder, length) + L"\\" + name;
    UniqueModule module(LoadLibraryW(path.c_str()));
    if (!module) throw std::runtime_error("CNG's library bcrypt.dll cannot be loaded");
    return module;
}

template <typename Function>
Function* EntryPoint(HMODULE module, const char* name) {
    const FARPROC found = GetProcAddress(module, name);
    if (found == nullptr) Refused();
    return reinterpret_cast<Function*>(reinterpret_cast<void (*)()>(found));
}

// The calls of CNG that the digests use; every one has been there since
// Vista (BCryptHash, one call for all, came only with Windows 10), so that
// the programs run on every system they declare.
struct Cng {
    // First made, last freed: every entry point below lies in it.
    UniqueModule module = LoadSystemLibrary(L"bcrypt.dll");
    decltype(BCryptOpenAlgorithmProvider)* const OpenAlgorithmProvider =
        EntryPoint<decltype(BCryptOpenAlgorithmProvider)>(module.get(), "BCryptOpenAlgorithmProvider");
    decltype(BCryptCloseAlgorithmProvider)* const CloseAlgorithmProvider =
        EntryPoint<decltype(BCryptCloseAlgorithmProvider)>(module.get(), "BCryptCloseAlgorithmProvider");
    decltype(BCryptCreateHash)* const CreateHash =
        EntryPoint<decltype(BCryptCreateHash)>(module.get(), "BCryptCreateHash");
    decltype(BCryptHashData)* const HashData =
        EntryPoint<decltype(BCryptHashData)>(module.get(), "BCryptHashData");
    decltype(BCryptFinishHash)* const FinishHash =
        EntryPoint<decltype(BCryptFinishHash)>(module.get(), "BCryptFinishHash");
    decltype(BCryptDestroyHash)* const DestroyHash =
        EntryPoint<decltype(BCryptDestroyHash)>(module.get(), "BCryptDestroyHash");
};

// CNG's handles, each closed by the library's own call for it.
struct AlgorithmCloser {
    using pointer = BCRYPT_ALG_HANDLE;
    const Cng* cng;
    void operator()(BCRYPT_ALG_HANDLE algorithm) const noexcept { cng->CloseAlgorithmProvider(algorithm, 0); }
};
using UniqueAlgorithm = std::unique_ptr<std::remove_pointer_t<BCRYPT_ALG_HANDLE>, AlgorithmCloser>;

struct HashCloser {
    using pointer = BCRYPT_HASH_HANDLE;
    const Cng* cng;
    void operator()(BCRYPT_HASH_HANDLE hash) const noexcept { cng->DestroyHash(hash); }
};
using UniqueHash = std::unique_ptr<std::remove_pointer_t<BCRYPT_HASH_HANDLE>, HashCloser>;

UniqueAlgorithm OpenAlgorithm(const Cng& cng, const wchar_t* name) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(cng.OpenAlgorithmProvider(&algorithm, name, nullptr, 0)))
        throw std::runtime_error("CNG offers no digest algorithm");
    return UniqueAlgorithm(algorithm, AlgorithmCloser{&cng});
}

// Loading the library and opening a provider cost more than hashing a small
// image, so both are done once for the whole run.
struct Algorithms {
    Cng cng;
    UniqueAlgorithm md5 = OpenAlgorithm(cng, BCRYPT_MD5_ALGORITHM);
    UniqueAlgorithm sha1 = OpenAlgorithm(cng, BCRYPT_SHA1_ALGORITHM);
};

// The hash keeps its own object, which CNG allocates.
template <std::size_t N>
void Digest(const Cng& cng, BCRYPT_ALG_HANDLE algorithm, std::span<const std::uint8_t> bytes,
            std::array<std::uint8_t, N>& into) {
    BCRYPT_HASH_HANDLE handle = nullptr;
    if (!BCRYPT_SUCCESS(cng.CreateHash(algorithm, &handle, nullptr, 0, nullptr, 0, 0))) Refused();
    const UniqueHash hash(handle, HashCloser{&cng});
    for (std::size_t at = 0; at < bytes.size();) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(bytes.size() - at, std::numeric_limits<ULONG>::max()));
        if (!BCRYPT_SUCCESS(cng.HashData(hash.get(), const_cast<PUCHAR>(bytes.data() + at), chunk, 0))) Refused();
        at += chunk;
    }
    if (!BCRYPT_SUCCESS(cng.FinishHash(hash.get(), into.data(), N, 0))) Refused();
}

}  // namespace

Digests ComputeDigests(std::span<const std::uint8_t> bytes, DigestChoice choice) {
    static const Algorithms algorithms;
    Digests digests{};
    if (choice.md5) Digest(algorithms.cng, algorithms.md5.get(), bytes, digests.md5);
    if (choice.sha1) Digest(algorithms.cng, algorithms.sha1.get(), bytes, digests.sha1);
    return digests;
}

}  // namespace quenlow
