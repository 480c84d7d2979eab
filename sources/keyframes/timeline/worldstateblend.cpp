/*
 * Computes the world state that a key-frame movie shows at a given time. GetStateAt samples the
 * timeline and returns defaults, a copy of the held key frame, or a blend of two. BlendWorldStates
 * turns the time into one Progress, which the helpers share, and fills a freshly reset state in
 * two passes: BlendValues for the fixed values, BlendSections for the buffer's sections. What
 * neither pass writes keeps its default, so a new field takes part in a movie only once one of
 * them handles it. Transforms and cut planes pass through KeyPose, so that they turn instead of
 * being mixed number by number.
 */
#include "keyframes/timeline/worldstateblend.h"

#include "keyframes/timeline/keyframetimeline.h"
#include "keyframes/timeline/keypose.h"
#include "keyframes/timeline/trackrecords.h"
#include "online/http/urlresponse.h"
#include "statesync/sectiontypes.h"
#include "zrframework/zrparameterreader.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>

using StateSync::Section;
using StateSync::WorldState;
using StateSync::WorldValues;
namespace Sections = StateSync::Sections;

namespace
{
constexpr glm::vec3 k_up{0.f, 0.f, 1.f};

/// The fraction of the transition and its eased form.
struct Progress
{
    // Linear in time. Spin needs this one because it has an easing curve of its own; the other
    // blends use `eased`.
    float fraction;
    float eased;

    /// By value, since the ends may be members of the packed `WorldValues`.
    template <class T>
    T Mix(T a, T b) const
    {
        return a + (b - a) * eased;
    }
};

// An all-zero matrix stands for an unset transform. The comparison is exact, so a single nonzero
// entry makes it count as set.
bool IsZero(const glm::mat4& m) { return m == glm::mat4(0.f); }

/// A transform eased as a pose; `extra` is applied first. Unset (zero) transforms do not blend: two give zero, and
/// one gives `a`.
glm::mat4 BlendTransform(const glm::mat4& a, const glm::mat4& b, const Progress& progress,
                         const glm::mat4& extra = glm::mat4(1.f), bool withScale = true)
{
    // A zero matrix has no rotation or scale to decompose. This return also leaves out `extra`, so
    // a project without a transform at either end does not spin.
    if (IsZero(a) || IsZero(b))
        return a;
    const KeyPose pose = MixPoses(DecomposeTransform(a), DecomposeTransform(b), progress.eased);
    // Scale is applied before the rigid part, and `extra` before both, because the rightmost
    // factor acts first on a point.
    const glm::mat4 scale = glm::scale(glm::mat4(1.f), glm::vec3(withScale ? pose.scale : 1.f));
    return RigidTransform(pose) * scale * extra;
}

/// `turns` whole turns about `axis` through `pivot`, eased over the transition. None about a zero axis.
glm::mat4 Spin(int turns, const glm::vec3& axis, const glm::vec3& pivot, const Progress& progress)
{
    // The zero axis has to be caught here, since glm::rotate normalises the axis and would produce
    // NaN.
    if (turns <= 0 || axis == glm::vec3(0.f))
        return glm::mat4(1.f);
    const float f = progress.fraction;
    // This is 2π(3f² - 2f³) per turn, whose slope is zero at both ends, so the spin starts and
    // stops smoothly. For one turn, f = 0.25 gives 0.375π - 0.0625π = 0.3125π, f = 0.5 gives 1.5π
    // - 0.5π = π, and f = 1 gives the full 2π, which brings the data back to its unspun pose.
    const float angle = (6.f * glm::pi<float>() * f * f - 4.f * glm::pi<float>() * f * f * f) * float(turns);
    return glm::translate(glm::mat4(1.f), pivot) * glm::rotate(glm::mat4(1.f), angle, axis) *
           glm::translate(glm::mat4(1.f), -pivot);
}

// The rotation that carries +z onto a unit `normal`: by the angle between them, about their cross
// product (-y, x, 0).
glm::quat TurnUpOnto(const glm::vec3& normal)
{
    // For +z itself the cross product is zero and could not be normalised, so the identity is
    // returned. A normal of exactly -z has the same zero axis and yields NaN, which BlendCutPlane
    // looks for.
    if (normal == k_up)
        return glm::quat(1.f, 0.f, 0.f, 0.f);
    return glm::angleAxis(std::acos(normal.z), glm::normalize(glm::vec3(-normal.y, normal.x, 0.f)));
}

// Expresses a plane, a unit normal with its distance w from the origin, as a pose: the position is
// the plane's point nearest the origin, the rotation its facing. The plane (0, 0, 1, 3) becomes
// position (0, 0, 3) without rotation.
KeyPose PlanePose(const glm::vec4& plane)
{
    KeyPose pose;
    const glm::vec3 normal(plane);
    pose.position = plane.w * normal;
    pose.rotation = TurnUpOnto(normal);
    return pose;
}

/// A plane swings and slides when both ends have one; otherwise `a` stays until the next key frame.
glm::vec4 BlendCutPlane(const glm::vec4& a, const glm::vec4& b, const Progress& progress)
{
    if (a == glm::vec4(0.f) || b == glm::vec4(0.f))
        return a;
    const KeyPose pose = MixPoses(PlanePose(a), PlanePose(b), progress.eased);
    glm::vec3 normal = pose.rotation * k_up;
    // A normal of exactly -z at one end makes the rotation NaN. The plane then faces along z by
    // the sign of a's z: for a = (0, 0, -1, 2) the normal stays (0, 0, -1).
    if (std::isnan(pose.rotation.x))
        normal = glm::vec3(0.f, 0.f, float((a.z > 0.f) - (a.z < 0.f)));
    // Reverses PlanePose: the distance is the mixed position measured along the new normal. At the
    // start of (0, 0, 1, 3) this gives back dot((0, 0, 1), (0, 0, 3)) = 3.
    return glm::vec4(normal, glm::dot(normal, pose.position));
}

void BlendValues(const WorldValues& a, const WorldValues& b, const Progress& progress, bool atStart, WorldValues& out)
{
    // Heads are blended without scale, so each matrix stays rigid and a viewpoint can be read
    // straight from its columns.
    for (uint32_t slot = 0; slot < StateSync::k_userSlotCount; ++slot)
        out.headTransforms[slot] =
            BlendTransform(a.headTransforms[slot], b.headTransforms[slot], progress, glm::mat4(1.f), false);

    // The turns come from `b`: a key frame's rotation count describes the way towards it, not away
    // from it. Only the project's transform receives them.
    const glm::mat4 spin = Spin(b.rotationCount, b.rotationDirection, b.rotationPoint, progress);
    out.projectTransformation = BlendTransform(a.projectTransformation, b.projectTransformation, progress, spin);
    out.attachedProjectTransformation =
        BlendTransform(a.attachedProjectTransformation, b.attachedProjectTransformation, progress);
    out.meshTransformation = BlendTransform(a.meshTransformation, b.meshTransformation, progress);
    out.attachedMeshTransformation =
        BlendTransform(a.attachedMeshTransformation, b.attachedMeshTransformation, progress);

    for (size_t i = 0; i < std::size(out.cutplanes); ++i)
        out.cutplanes[i] = BlendCutPlane(a.cutplanes[i], b.cutplanes[i], progress);

    // A region with both corners at zero counts as unset. Easing from or to it would shrink or
    // grow a box around the origin, so `a` is kept unless both ends have a region.
    const bool bothRegions = (a.roi[0] != glm::vec3(0.f) || a.roi[1] != glm::vec3(0.f)) &&
                             (b.roi[0] != glm::vec3(0.f) || b.roi[1] != glm::vec3(0.f));
    for (int corner = 0; corner < 2; ++corner)
        out.roi[corner] = bothRegions ? progress.Mix(a.roi[corner], b.roi[corner]) : a.roi[corner];

    // Within the transition the state reports the spin under way, which is b's. Exactly at the
    // start it still reports a's own, so a key frame reads back with the count it was stored with.
    const WorldValues& spinSource = atStart ? a : b;
    out.rotationCount = spinSource.rotationCount;
    out.rotationDirection = spinSource.rotationDirection;
    out.rotationPoint = spinSource.rotationPoint;

    // Variants, ids, color matrices and palettes are not eased; they stay as in `a` and change
    // when the next key frame is reached.
    out.shaderVariant = a.shaderVariant;
    out.shaderRenderID = a.shaderRenderID;
    out.colorMatrix = a.colorMatrix;
    out.colorPalette = a.colorPalette;
    out.attachedShaderVariant = a.attachedShaderVariant;
    out.attachedShaderRenderID = a.attachedShaderRenderID;
    out.attachedColorMatrix = a.attachedColorMatrix;
    out.attachedColorPalette = a.attachedColorPalette;

    out.surfaceGlobalOpacity = progress.Mix(a.surfaceGlobalOpacity, b.surfaceGlobalOpacity);
}

// These two overloads let BlendAnchors serve both opacity anchors (float) and color anchors
// (vec3).
float MixNumber(float a, float b, const Progress& progress) { return progress.Mix(a, b); }

glm::vec3 MixNumber(const glm::vec3& a, const glm::vec3& b, const Progress& progress) { return progress.Mix(a, b); }

/// Anchor by anchor over the shorter list, then the longer list's own anchors as they are.
template <class Value>
std::vector<std::pair<float, Value>> BlendAnchors(const std::vector<std::pair<float, Value>>& a,
                                                  const std::vector<std::pair<float, Value>>& b,
                                                  const Progress& progress)
{
    const size_t common = std::min(a.size(), b.size());
    std::vector<std::pair<float, Value>> out;
    for (size_t i = 0; i < common; ++i)
        out.emplace_back(MixNumber(a[i].first, b[i].first, progress), MixNumber(a[i].second, b[i].second, progress));
    // With 3 anchors in `a` and 5 in `b`, three are eased and b's last two are present unchanged
    // from the start of the transition. At equal sizes nothing is left to append.
    const auto& longer = a.size() > b.size() ? a : b;
    out.insert(out.end(), longer.begin() + common, longer.end());
    return out;
}

template <class T>
void BlendAnchorSection(Section<T> section, const WorldState& a, const WorldState& b, const Progress& progress,
                        WorldState& out)
{
    out.m_buffer.SetSlot(section, BlendAnchors(a.m_buffer.GetSlot(section), b.m_buffer.GetSlot(section), progress));
}

template <class T>
void CopySection(Section<T> section, const WorldState& from, WorldState& out)
{
    out.m_buffer.SetSlot(section, from.m_buffer.GetSlot(section));
}

/// What the text holds as JSON, as far as it parses.
Json::Value ParseUniforms(const std::string& text)
{
    Json::Value root;
    WebUtils::ParseJsonPartly(text, root);
    return root;
}

/// A member as text: peers and stored key frames may hold any JSON, and arrays and objects have none.
std::string TextOf(const Json::Value& value)
{
    // Json::Value::asString throws for arrays and objects, so they are turned into empty text
    // first. A null gives empty text as well.
    return value.isArray() || value.isObject() ? std::string() : value.asString();
}

template <class Vector>
std::string MixVectors(const std::string& a, const std::string& b, const Progress& progress)
{
    Vector x, y;
    if constexpr (Vector::length() == 2)
        ZR::ParameterReader(a).GetVec2(x), ZR::ParameterReader(b).GetVec2(y);
    else if constexpr (Vector::length() == 3)
        ZR::ParameterReader(a).GetVec3(x), ZR::ParameterReader(b).GetVec3(y);
    else
        ZR::ParameterReader(a).GetVec4(x), ZR::ParameterReader(b).GetVec4(y);

    std::ostringstream text;
    // Components are joined by single spaces: "0 0" and "1 2" at an eased 0.5 give "0.5 1".
    for (glm::length_t i = 0; i < Vector::length(); ++i)
        text << (i ? " " : "") << progress.Mix(x[i], y[i]);
    return text.str();
}

/// Numbers and vectors of two to four numbers are eased; anything else becomes empty.
std::string MixUniform(const std::string& a, const std::string& b, const Progress& progress)
{
    // The number of parts in `a` alone decides the form, and `b` is read in that same form.
    switch (ZR::ParameterReader(a).Split().size())
    {
    case 1: {
        std::ostringstream text;
        // std::atof gives 0 for text without a number, so a value that `b` lacks is eased towards
        // 0: "4" at an eased 0.25 gives 4 + (0 - 4) * 0.25 = 3.
        text << progress.Mix(float(std::atof(a.c_str())), float(std::atof(b.c_str())));
        return text.str();
    }
    case 2:
        return MixVectors<glm::vec2>(a, b, progress);
    case 3:
        return MixVectors<glm::vec3>(a, b, progress);
    case 4:
        return MixVectors<glm::vec4>(a, b, progress);
    default:
        return {};
    }
}

std::string BlendUniforms(const std::string& aText, const std::string& bText, const Progress& progress)
{
    Json::Value a = ParseUniforms(aText);
    if (a.isObject())
    {
        const Json::Value b = ParseUniforms(bText);
        // Only a's uniforms are walked, so one that exists in `b` alone is absent until b's key
        // frame. getMemberNames returns a list of its own, which makes assigning to `a` inside the
        // loop possible. Each result is stored as a string, even where the member was a number.
        for (const std::string& name : a.getMemberNames())
        {
            const std::string y = b.isObject() ? TextOf(b.get(name, Json::Value())) : std::string();
            a[name] = MixUniform(TextOf(a[name]), y, progress);
        }
    }
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, a);
}

void BlendSections(const WorldState& a, const WorldState& b, const Progress& progress, WorldState& out)
{
    BlendAnchorSection(Sections::TransferFunctionColors, a, b, progress, out);
    BlendAnchorSection(Sections::TransferFunctionOpacity, a, b, progress, out);
    out.m_buffer.SetStringSlot(Sections::ShaderUniforms,
                               BlendUniforms(a.m_buffer.GetSlot(Sections::ShaderUniforms),
                                             b.m_buffer.GetSlot(Sections::ShaderUniforms), progress));
    CopySection(Sections::SurfaceTagOpacities, a, out);
    CopySection(Sections::ArrowDecorations, a, out);
    CopySection(Sections::BoxDecorations, a, out);
    CopySection(Sections::Labels, a, out);
}
} // namespace

WorldState BlendWorldStates(const WorldState& from, int fromTime, const WorldState& to, int toTime, int time)
{
    const float fraction = TransitionFraction(fromTime, toTime, time);
    const Progress progress{fraction, EaseInOut(fraction)};

    WorldState out;
    // Has to come before the blend, since it sets everything back to defaults.
    out.Reset();
    BlendValues(from.Values(), to.Values(), progress, time == fromTime, out.Values());
    BlendSections(from, to, progress, out);
    out.m_isDirty = true;
    return out;
}

WorldState GetStateAt(const KeyFrameTimeline<WorldState>& timeline, int time)
{
    const TimelineSample<WorldState> sample = timeline.SampleAt(time);
    if (!sample.from)
    {
        WorldState defaults;
        defaults.Reset();
        return defaults;
    }
    // The key frame belongs to the timeline, so the caller is given a copy that it may change.
    if (!sample.to)
        return CopyWorldState(*sample.from);
    return BlendWorldStates(*sample.from, sample.fromTime, *sample.to, sample.toTime, time);
}
