/*
 * Loads a controller's 3D model and moves its buttons, sticks and triggers with the live input.
 * ReadDescription takes file names, moving parts and nodes to hide from XML, Load then builds the
 * scene tree for one headset and hand and looks up the nodes in it, and Pose applies the
 * controller's pose and input. They must run in that order, as Pose uses the root and the rest
 * transforms that Load sets. Nodes that a model lacks stay null and are skipped.
 */
#include "toolchain/controllermodel.h"

#include "application/models.h"
#include "core.h"
#include "toolchain/toolfactory/toolparameters.h"
#include "zrframework/zrscene/zrscenenode.h"

#include <glm/gtc/matrix_transform.hpp>
#include <pugixml.hpp>

#include <map>

using ZR::VR::HeadsetType;
using MovingPart = ControllerModel::MovingPart;

namespace
{
/// "axis" and its number, or "button" and its name.
void ReadInput(const std::string& input, MovingPart& part)
{
    static const std::map<std::string, Controller::Button> buttons = {{"buttonMenu", Controller::Menu},
                                                                      {"buttonGrip", Controller::Grip},
                                                                      {"buttonTouchpad", Controller::Touchpad},
                                                                      {"buttonTrigger", Controller::Trigger}};
    constexpr std::string_view k_axis = "axis";

    // `axis2` gives axis 2, and `axis` without a number gives 0, as atoi does. A name that is
    // neither an axis nor in the table leaves the part's input as it was.
    if (input.starts_with(k_axis))
    {
        part.inputKind = MovingPart::Axis;
        part.inputIndex = std::atoi(input.c_str() + k_axis.size());
    }
    else if (const auto button = buttons.find(input); button != buttons.end())
    {
        part.inputKind = MovingPart::Button;
        part.inputIndex = button->second;
    }
}

MovingPart ReadMovingPart(const pugi::xml_node& element)
{
    const ToolParameterMap parameters = ReadToolParameters(element);
    const auto get = [&](const char* name) -> const ToolParameter& { return GetToolParameter(parameters, name); };

    MovingPart part;
    part.nodeName = get("node").As<std::string>();
    part.scale = get("scale").As<float>();
    // Anything but "rotate" makes the part slide.
    part.translate = get("transformType").As<std::string>() != "rotate";
    // A part with one direction names it `axis`; one that moves in two has `axis_x` and `axis_y`.
    // The second is used for sliding only.
    part.axis = get(HasToolParameter(parameters, "axis") ? "axis" : "axis_x").As<glm::vec3>();
    part.secondAxis = get("axis_y").As<glm::vec3>();
    ReadInput(get("input").As<std::string>(), part);
    return part;
}

const ControllerModel::Files& ChooseFiles(const ControllerModel& model, HeadsetType headset)
{
    switch (headset)
    {
    case HeadsetType::Vive:
        return model.viveModel;
    case HeadsetType::WindowsMR:
        return model.windowsModel;
    case HeadsetType::WindowsMRMotion:
        return model.reverbModel;
    // Headsets without a case of their own get this model.
    default:
        return model.oculusModel;
    }
}

// Returns the node so that the caller can show it again later, or null if the model has none of
// that name.
ZR::SceneNode* Hide(ZR::SceneNode& root, std::string_view name)
{
    ZR::SceneNode* node = root.FindNode(name);
    if (node)
        node->m_visible = false;
    return node;
}
} // namespace

// Starts from the rest transform each time, so movements don't add up over the frames. A button
// counts as 0 or 1 on the first axis: with scale 0.002, a pressed one slides by 0.002 times its
// axis.
glm::mat4 MovingPart::GetTransform(Controller& controller) const
{
    glm::vec2 input(0);
    if (inputKind == Axis)
        input = Hands::GetAxis(controller, inputIndex);
    else if (inputKind == Button)
        input.x = Hands::IsPressed(controller, inputIndex);

    if (translate)
        return glm::translate(restTransform, scale * (input.x * axis + input.y * secondAxis));
    // glm::rotate normalises the axis, which fails for a zero vector, so such a part stays at
    // rest. The scale is the angle in radians at full input.
    return axis == glm::vec3(0) ? restTransform : glm::rotate(restTransform, scale * input.x, axis);
}

void ControllerModel::ReadDescription(const pugi::xml_node& handle)
{
    const ToolParameterMap parameters = ReadToolParameters(handle);
    const auto text = [&](const char* name) { return GetToolParameter(parameters, name).As<std::string>(); };

    // One file serves both hands here, while the other headsets have a model for each.
    viveModel = {text("viveModel"), text("viveModel")};
    oculusModel = {text("oculusModelLeft"), text("oculusModelRight")};
    windowsModel = {text("windowsModelLeft"), text("windowsModelRight")};
    reverbModel = {text("reverbModelLeft"), text("reverbModelRight")};
    indicatorModel = text("indicator");

    // Parts and hidden nodes are appended, so a second call on the same object would list them
    // twice.
    for (const pugi::xml_node part : handle.child("MovingParts").children("part"))
        movingParts.push_back(ReadMovingPart(part));
    for (const pugi::xml_node node : handle.children("node_to_hide"))
        nodesToHide.emplace_back(node.attribute("name").value());
}

void ControllerModel::Load(Core& core, HeadsetType headset, bool rightHand)
{
    const Files& files = ChooseFiles(*this, headset);
    const std::string& file = rightHand ? files.right : files.left;
    // Without a file an empty root stands in, so that the code below and Pose still have a tree to
    // work on.
    root = file.empty() ? std::make_unique<ZR::SceneNode>("root") : LoadModel(*core.GetMaterialFactory(), file);
    if (!indicatorModel.empty())
    {
        std::unique_ptr<ZR::SceneNode> addition = LoadModel(*core.GetMaterialFactory(), indicatorModel);
        // The lookup of `indicator` further down goes by this name, whatever the file calls its
        // root.
        addition->m_name = "indicator";
        root->AddChild(std::move(addition));
        root->SetRoot(root.get());
    }

    for (MovingPart& part : movingParts)
    {
        part.node = root->FindNode(part.nodeName);
        // Pose overwrites the node's local matrix, so the original has to be kept here.
        if (part.node)
            part.restTransform = part.node->m_localMatrices.front();
    }

    for (const std::string& name : nodesToHide)
        Hide(*root, name);
    // This one goes by the headset, as its model names the node differently.
    Hide(*root, headset == HeadsetType::WindowsMRMotion ? "cutplane_group1" : "Plane001");
    // Found but not hidden, unlike the nodes that follow, which start out invisible.
    indicator = root->FindNode("indicator");
    touchpadPip = Hide(*root, "track_pip_group1");
    bodyHighlight = Hide(*root, "body_highlight");
    display = Hide(*root, "display");
    trackpad = Hide(*root, "trackpad");
    arrow = Hide(*root, "arrow");
    touchpadTouched = false;
}

// The root takes the world pose, and the parts only get local matrices beneath it, so they travel
// with the controller.
void ControllerModel::Pose(const glm::mat4& worldPose, Controller& controller)
{
    root->SetLocalMatrix(worldPose);
    for (const MovingPart& part : movingParts)
    {
        if (part.node)
            part.node->SetLocalMatrix(part.GetTransform(controller));
    }
    // The mark on the touchpad shows only while `touchpadTouched` is set; Load clears that flag.
    if (touchpadPip)
        touchpadPip->m_visible = touchpadTouched;
}
