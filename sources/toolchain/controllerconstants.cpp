/*
 * Draws text labels beside the controllers, in two separate ways. The class reads texts, colours
 * and offsets from XML into maps under composed string keys; in each frame it composes the same
 * keys from tool, button, state and device, and draws a billboard with a leader line for those it
 * finds. The free functions below it need no XML: a caller places labels beside a controller, may
 * push them apart, and then draws them. Both ways get their textures from the label texture
 * factory and add their shapes to the core's geometry renderer.
 */
#include "toolchain/controllerconstants.h"

#include "configsettings/configmanager.h"
#include "core.h"
#include "geometryrenderer/geometryrenderer.h"
#include "keyframes/currentkeyframe.h"
#include "toolchain/components/radialmenucomponent.h"
#include "toolchain/tool.h"
#include "virtualdisplay/virtualdisplay.h"
#include "vrselector/screensaver.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrparameterreader.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"
#include "zrframework/zrtextengine/textengine.h"

#include <pugixml.hpp>

using ZR::VR::HeadsetType;

namespace
{
constexpr float k_metresPerPixel = 0.00065f;
constexpr glm::ivec2 k_labelMargin(10, 6);
constexpr float k_leaderWidth = 0.0005f;
constexpr glm::ivec4 k_leaderColor(255, 255, 255, 10);

// The first part of the keys under which a device's offsets are stored. The default has no hand
// suffix, so both hands share one set of offsets there.
std::string GetDeviceKey(HeadsetType headset, bool rightHand)
{
    const std::string hand = rightHand ? "_r" : "_l";
    switch (headset)
    {
    case HeadsetType::Oculus:
        return "oculus" + hand;
    case HeadsetType::WindowsMR:
        return "win" + hand;
    case HeadsetType::WindowsMRMotion:
        return "reverb" + hand;
    default:
        return "vive";
    }
}

bool CanTeleport(const Tool& tool)
{
    return !tool.GetCore()->GetScreenSaver()->GetIsExhibitMode() && !ConfigManager::GetBoolVariable("demoMode") &&
           Hands::GetSetting(tool.IsRightHand(), "Teleport");
}

// Half the size as the pivot puts the middle of the texture on the vertex. The vertex size is the
// scale in metres per pixel, not the width of the label.
void AddBillboard(GeometryRenderer& geometry, std::shared_ptr<ZR::Texture> texture, const glm::ivec2& size,
                  const GeometryRenderer::Vertex& centre)
{
    geometry.SetTexture(std::move(texture), size, size / 2);
    geometry.AddVertex(centre.position, centre.size, centre.color);
    geometry.CommitBillboards();
}
} // namespace

glm::vec3 GetLeaderStart(const glm::vec3& label, const glm::ivec2& size, const glm::vec3& button, const glm::vec3& head)
{
    // Axes of the label's plane as seen from the head: `across` is horizontal, `up` is at right
    // angles to it and to the line of sight.
    const glm::vec3 toHead = glm::normalize(head - label);
    const glm::vec3 right = glm::cross(toHead, glm::vec3(0, 0, 1));
    // With the head straight above or below the label the cross product vanishes and can't be
    // normalised, so the line starts at the centre.
    if (glm::length(right) < 1e-4f)
        return label;
    const glm::vec3 across = glm::normalize(right), up = glm::cross(across, toHead);

    const glm::vec3 toButton = button - label;
    const glm::vec2 onLabel = glm::abs(glm::vec2(glm::dot(toButton, across), glm::dot(toButton, up)));
    const glm::vec2 halfSize = glm::vec2(size) * k_metresPerPixel / 2.0f;
    // The share of the way to the button at which the line crosses the side edges and the upper or
    // lower edge; the smaller one is where it leaves. A label of 200 by 40 pixels has half sizes
    // 0.065 and 0.013. For a button 0.13 across and 0.052 down, the shares are 0.5 and 0.25, so
    // the line starts a quarter of the way along, on the lower edge. The lower bound avoids a
    // division by zero.
    const glm::vec2 reach = halfSize / glm::max(onLabel, glm::vec2(1e-6f));
    // The cap of 1 is for a button that lies behind the label itself: the start then falls on the
    // button and the line has no length.
    return label + toButton * std::min(std::min(reach.x, reach.y), 1.0f);
}

ControllerConstants::ControllerConstants() : m_fontStyle(TextEngine::GetInstance().GetFontStyleIndex("ControllerLabel"))
{
}

void ControllerConstants::Load()
{
    // If the file can't be read, the document stays empty. pugixml returns empty nodes for
    // children that don't exist, so the loops below then run zero times.
    std::string xml;
    pugi::xml_document document;
    if (const ZR::FileHandle file = ZR::FileSystem::OpenFile("ControllerConstants.xml");
        file.Valid() && file.ReadAll(xml))
        document.load_buffer(xml.data(), xml.size());
    const pugi::xml_node constants = document.child("constants");

    const auto nameOf = [](const pugi::xml_node& element) { return std::string(element.attribute("name").value()); };
    // An offset's key is the name of its group followed by its own: `_menu_offset` in the group
    // `oculus_r` becomes `oculus_r_menu_offset`, which is what DrawButtonLabel asks for.
    const auto readVectors = [&](const pugi::xml_node& group, const std::string& prefix) {
        for (const pugi::xml_node vector : group.children("vec4"))
            m_vectors[prefix + nameOf(vector)] = ZR::ParameterReader(vector.attribute("value").value()).As<glm::vec4>();
    };

    readVectors(constants.child("colors"), "");
    for (const char* kind : {"device", "component"})
    {
        for (const pugi::xml_node group : constants.child("offsets").children(kind))
            readVectors(group, nameOf(group));
    }

    for (const pugi::xml_node tool : constants.child("strings").children("tool"))
    {
        for (const pugi::xml_node label : tool.children("string"))
        {
            // The key has to match the one in DrawButtonLabel, which always ends in a state
            // number. In a tool named `Pen`, a string named `_grip_str` without a state is stored
            // as `Pen_grip_str0`.
            const std::string state = label.attribute("state").value();
            m_labelTexts[nameOf(tool) + nameOf(label) + (state.empty() ? "0" : state)] =
                label.attribute("value").value();
        }
    }
}

void ControllerConstants::DrawButtonLabels(const Tool& tool) const
{
    if (!ConfigManager::GetBoolVariable("showButtonLabels") || IsCapturingKeyFrames(*tool.GetCore()))
        return;
    if (Hands::IsRadialMenuOpen(*tool.GetCore(), tool.IsRightHand()))
        return DrawRadialMenuLabels(tool);

    // The trigger and the dial can change their meaning within a tool, so their texts follow its
    // label variant. The others are looked up under state 0.
    DrawButtonLabel(tool, "_menu", 0);
    DrawButtonLabel(tool, "_grip", 0);
    DrawButtonLabel(tool, "_trigger", tool.GetLabelVariant());
    DrawButtonLabel(tool, "_dial", tool.GetLabelVariant());
    if (Hands::GetHeadsetType(*tool.GetCore()) == HeadsetType::Oculus)
        DrawButtonLabel(tool, "_face", 0);
}

void ControllerConstants::DrawButtonLabel(const Tool& tool, const std::string& button, int state) const
{
    // A button without a text for this very state gets no label; there is no fallback to state 0.
    const auto text = m_labelTexts.find(tool.GetName() + button + "_str" + std::to_string(state));
    if (text == m_labelTexts.end())
        return;

    const Core& core = *tool.GetCore();
    const std::string key = GetDeviceKey(Hands::GetHeadsetType(core), tool.IsRightHand()) + button;
    const glm::mat4 pose = Hands::GetWorldPose(core, *tool.GetController());
    // Offsets are given in the controller's frame. The 1 as fourth component makes the pose's
    // translation count, so the result is a point in the world.
    const auto place = [&](const char* suffix) {
        return glm::vec3(pose * glm::vec4(glm::vec3(GetVector(key + suffix)), 1));
    };

    const glm::vec3 position = place("_offset"), target = place("_ref_offset");
    // A label that is left out must not leave its line behind.
    if (!DrawLabel(tool, text->second, position))
        return;
    const glm::vec3 start =
        GetLeaderStart(position, Measure(text->second), target, core.GetVRWorldTransform()->GetHeadPosition());
    core.GetGeometryRenderer()->DrawLine(nullptr, start, target, 0, k_leaderWidth, k_leaderColor);
}

// The offsets are relative to the radial menu's transform and their keys name no device, so one
// set serves all headsets and both hands.
void ControllerConstants::DrawRadialMenuLabels(const Tool& tool) const
{
    const auto* menu = tool.GetComponent<RadialMenuComponent>();
    if (!menu)
        return;

    const glm::mat4 frame = tool.GetCore()->GetVirtualDisplay()->GetRadialTransform(tool.IsRightHand());
    for (const std::string suffix : RadialMenuComponent::k_labelSuffixes)
    {
        const glm::vec3 offset = GetVector("radialMenu" + suffix + "_offset");
        DrawLabel(tool, menu->GetLabel(RadialMenuComponent::SectionFromLabelSuffix(suffix)),
                  frame * glm::vec4(offset, 1));
    }
}

bool ControllerConstants::DrawLabel(const Tool& tool, const std::string& text, const glm::vec3& position) const
{
    // The text itself decides: whatever mentions "Teleport" is left out while teleporting is off
    // for this hand, in demo mode or in an exhibit.
    if (text.empty() || (text.find("Teleport") != std::string::npos && !CanTeleport(tool)))
        return false;

    const Core& core = *tool.GetCore();
    const glm::ivec2 size = Measure(text);
    auto texture = core.GetLabelTextureFactory()->GetTexture(text, GetVector("font_color"), GetVector("bg_color"),
                                                             m_fontStyle, size, true);
    AddBillboard(*core.GetGeometryRenderer(), std::move(texture), size, {position, k_metresPerPixel, {255, 0, 0, 255}});
    return true;
}

// Measures a text once and keeps the size, margin included. The same size goes to the texture, the
// billboard and the leader line, so they agree. The cache is filled from const methods without a
// lock.
glm::ivec2 ControllerConstants::Measure(const std::string& text) const
{
    const auto [size, isNew] = m_labelSizes.try_emplace(text);
    if (isNew)
    {
        // Labels are rendered at 72 DPI, whatever the monitor has.
        TextEngine& engine = TextEngine::GetInstance();
        const glm::ivec2 dpi = engine.GetDPI();
        // The text engine is shared, so its DPI is changed for this one measurement and put back
        // right after it.
        engine.SetDPI(0, 0);
        size->second = engine.GetTextSize(text, GetVector("font_color"), m_fontStyle) + k_labelMargin;
        engine.SetDPI(dpi.x, dpi.y);
    }
    return size->second;
}

// A missing key gives zeros: an offset then means the origin of its frame, and a colour is fully
// transparent.
glm::vec4 ControllerConstants::GetVector(const std::string& key) const
{
    const auto found = m_vectors.find(key);
    return found != m_vectors.end() ? found->second : glm::vec4(0);
}

ControllerLabel PlaceControllerLabel(const Core& core, const Controller& controller, const glm::vec3& offset)
{
    constexpr float k_sideways = 0.07f, k_towardsViewer = 0.05f, k_up = 0.05f;

    const glm::mat4 pose = Hands::GetWorldPose(core, controller);
    ControllerLabel label;
    label.controller = pose[3];
    label.head = core.GetVRWorldTransform()->GetHeadPosition();
    label.anchor = pose * glm::vec4(offset, 1);
    const glm::vec3 toViewer = glm::normalize(label.head - label.controller);
    // A quarter turn of the horizontal direction to the viewer, which points to the viewer's
    // right. With the controller at the origin, the head at 0, -1, 0 and no offset, the label
    // lands at 0.07, -0.05, 0.05.
    const glm::vec3 sideways = glm::normalize(glm::vec3(-toViewer.y, toViewer.x, 0));
    label.position = label.anchor + k_sideways * sideways + k_towardsViewer * toViewer + glm::vec3(0, 0, k_up);
    return label;
}

// Handles the labels in order: each is first lifted above the button labels, then above those
// before it that it overlaps. Earlier labels are not moved again, so the order of the span decides
// who stays lowest. The view direction comes from the first label and is used for all of them.
void SeparateControllerLabels(std::span<ControllerLabel> labels, const glm::ivec2& size)
{
    // The labels of what the buttons do lie within this height above the controller.
    constexpr float k_ownLabelsHeight = 0.06f;
    constexpr float k_gap = 0.004f;
    if (labels.empty())
        return;

    // Labels at other distances are compared as the viewer sees them: across and up, over the distance.
    const glm::vec3 head = labels.front().head, forwards = glm::normalize(labels.front().controller - head);
    const glm::vec3 right = glm::normalize(glm::vec3(forwards.y, -forwards.x, 0)), up = glm::cross(right, forwards);
    const glm::vec2 extent = glm::vec2(size) * k_controllerLabelMetresPerPixel;
    const auto seen = [&](const glm::vec3& point) {
        const glm::vec3 fromHead = point - head;
        const float distance = glm::dot(fromHead, forwards);
        return glm::vec3(glm::dot(fromHead, right) / distance, glm::dot(fromHead, up) / distance, distance);
    };

    for (size_t moved = 0; moved < labels.size(); ++moved)
    {
        ControllerLabel& label = labels[moved];
        // The lowest height for the label's middle at which its lower edge clears the button
        // labels. With 40 pixels, or 0.02, that is 0.07 above the controller. Labels already
        // higher stay where they are.
        const float lowest = glm::dot(label.controller, up) + k_ownLabelsHeight + extent.y / 2;
        label.position += std::max(lowest - glm::dot(label.position, up), 0.0f) * up;

        for (size_t placed = 0; placed < moved; ++placed)
        {
            // Each spans its width to the right of its point, and half its height above and below.
            const glm::vec3 a = seen(label.position), b = seen(labels[placed].position);
            const glm::vec2 aSize = extent / a.z, bSize = extent / b.z;
            const float height = a.y - b.y, halfHeights = (aSize.y + bSize.y) / 2;
            if (a.x >= b.x + bSize.x || b.x >= a.x + aSize.x || std::abs(height) >= halfHeights)
                continue;
            // Above the one it meets; then check again against all that were placed before.
            label.position += (halfHeights + k_gap / a.z - height) * a.z * up;
            // The increment wraps this to 0, so the check starts over. It comes to an end because
            // the label only ever moves up and the placed ones stand still.
            placed = size_t(-1);
        }
    }
}

// SeparateControllerLabels counts on the scale and the left-edge pivot used here; a change to
// either has to be made there too.
void DrawControllerLabel(Core* core, const ControllerLabel& label, const glm::ivec2& size, const std::string& text,
                         const glm::ivec4& color)
{
    GeometryRenderer& geometry = *core->GetGeometryRenderer();
    geometry.DrawLine(nullptr, label.anchor, label.position, 0, 0.003f, color);
    auto texture =
        core->GetLabelTextureFactory()->GetTexture(text, glm::ivec4(255), glm::vec4(color) / 255.0f, 1, size, true);
    // The line ends at the middle of the label's left edge, so that it crosses neither its text nor labels below.
    geometry.SetTexture(std::move(texture), size, {0, size.y / 2});
    geometry.AddVertex(label.position, k_controllerLabelMetresPerPixel, color);
    geometry.CommitBillboards();
}

// Places and draws in one go without separating, so several labels drawn this way may cover each
// other.
void DrawControllerLabel(Core* core, const ControllerPtr& controller, const glm::vec3& offset, const glm::ivec2& size,
                         const std::string& text, const glm::ivec4& color)
{
    DrawControllerLabel(core, PlaceControllerLabel(*core, *controller, offset), size, text, color);
}
