#pragma once

#include <glm/mat4x4.hpp>
#include <openxr/openxr.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ZR::VR::XR
{
/// Thrown within this folder, and caught before it leaves.
struct Error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

/// Throws if the result is a failure.
void Check(XrResult result, const char* function);
#define XR_CHECKED(function, ...) ::ZR::VR::XR::Check(function(__VA_ARGS__), #function)

template <auto Destroy>
struct Deleter
{
    void operator()(auto* handle) const { Destroy(handle); }
};

using Instance = std::unique_ptr<XrInstance_T, Deleter<xrDestroyInstance>>;
using Session = std::unique_ptr<XrSession_T, Deleter<xrDestroySession>>;
using Space = std::unique_ptr<XrSpace_T, Deleter<xrDestroySpace>>;
using Swapchain = std::unique_ptr<XrSwapchain_T, Deleter<xrDestroySwapchain>>;
using ActionSet = std::unique_ptr<XrActionSet_T, Deleter<xrDestroyActionSet>>;

/// A zeroed structure with its type tag.
template <class T>
T Make(XrStructureType type)
{
    T structure{};
    structure.type = type;
    return structure;
}

/// Asks `list(capacity, &count, items)` for the count, and then for the items, which start as copies of `blank`.
template <class T>
std::vector<T> Enumerate(const char* function, const T& blank, auto list)
{
    uint32_t count = 0;
    Check(list(0, &count, nullptr), function);
    std::vector<T> items(count, blank);
    Check(list(count, &count, items.data()), function);
    items.resize(count);
    return items;
}

constexpr XrPosef k_identityPose{{0, 0, 0, 1}, {0, 0, 0}};

glm::mat4 ToMatrix(const XrPosef& pose);
/// Empty while the runtime does not know where it is.
std::optional<glm::mat4> Locate(XrSpace space, XrSpace base, XrTime time);
} // namespace ZR::VR::XR
