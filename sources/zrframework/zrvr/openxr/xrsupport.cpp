/*
 * Turns failed OpenXR results into Error and OpenXR poses into glm matrices.
 */
#include "zrframework/zrvr/openxr/xrsupport.h"

#include <glm/gtc/quaternion.hpp>
#include <openxr/openxr_reflection.h>

#include <string>

namespace ZR::VR::XR
{
namespace
{
/// Not xrResultToString, which needs the instance that may be just what failed.
std::string GetName(XrResult result)
{
// The reflection header expands this into one case for each result it knows; other values fall out
// of the switch and are given as numbers.
#define RESULT_CASE(name, value)                                                                                       \
    case name:                                                                                                         \
        return #name;
    switch (result)
    {
        XR_LIST_ENUM_XrResult(RESULT_CASE)
    }
#undef RESULT_CASE
    return std::to_string(result);
}
} // namespace

void Check(XrResult result, const char* function)
{
    // Only negative results are failures. Positive ones, such as XR_EVENT_UNAVAILABLE, pass, and
    // callers that care must look at them.
    if (XR_FAILED(result))
        throw Error(std::string(function) + " failed with " + GetName(result));
}

glm::mat4 ToMatrix(const XrPosef& pose)
{
    const XrQuaternionf& turn = pose.orientation;
    // glm's constructor takes w first, while OpenXR stores it last.
    glm::mat4 matrix = glm::mat4_cast(glm::quat(turn.w, turn.x, turn.y, turn.z));
    matrix[3] = {pose.position.x, pose.position.y, pose.position.z, 1};
    return matrix;
}

std::optional<glm::mat4> Locate(XrSpace space, XrSpace base, XrTime time)
{
    constexpr XrSpaceLocationFlags k_valid =
        XR_SPACE_LOCATION_ORIENTATION_VALID_BIT | XR_SPACE_LOCATION_POSITION_VALID_BIT;
    auto location = Make<XrSpaceLocation>(XR_TYPE_SPACE_LOCATION);
    XR_CHECKED(xrLocateSpace, space, base, time, &location);
    // Both bits are required, since a pose with only its orientation known would carry a
    // meaningless position.
    if ((location.locationFlags & k_valid) != k_valid)
        return std::nullopt;
    return ToMatrix(location.pose);
}
} // namespace ZR::VR::XR
