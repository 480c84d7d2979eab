#pragma once

#include "toolchain/hands.h"

#include <memory>
#include <string>
#include <vector>

namespace pugi
{
class xml_node;
}

namespace ZR
{
class SceneNode;
}

/// The model of a controller, whose buttons move with the real ones. The node pointers lead into `root`, change with
/// each load, and are null where the model has no such node.
struct ControllerModel
{
    struct MovingPart
    {
        enum Input
        {
            None,
            Axis,
            Button
        };

        glm::mat4 GetTransform(Controller& controller) const;

        std::string nodeName;
        ZR::SceneNode* node = nullptr;
        float scale = 0; ///< Radians or metres for each unit of input.
        glm::vec3 axis{0};
        glm::vec3 secondAxis{0}; ///< Of a part that slides, for the input's y.
        bool translate = true;
        Input inputKind = None;
        int inputIndex = 0; ///< Of the axis or the button.
        glm::mat4 restTransform{1};
    };

    struct Files
    {
        std::string left, right;
    };

    /// From the element "handlePrimary" of a scene in "Toolchain.xml".
    void ReadDescription(const pugi::xml_node& handle);
    void Load(Core& core, ZR::VR::HeadsetType headset, bool rightHand);
    /// The model must be loaded.
    void Pose(const glm::mat4& worldPose, Controller& controller);

    std::shared_ptr<ZR::SceneNode> root;
    ZR::SceneNode* touchpadPip = nullptr;
    ZR::SceneNode* bodyHighlight = nullptr;
    ZR::SceneNode* indicator = nullptr;
    // Hidden, for the tools that show them: the screen, the ring of detents around the pad, and the dial's marker.
    ZR::SceneNode* display = nullptr;
    ZR::SceneNode* trackpad = nullptr;
    ZR::SceneNode* arrow = nullptr;
    std::vector<MovingPart> movingParts;
    Files viveModel, oculusModel, windowsModel, reverbModel;
    std::string indicatorModel;
    std::vector<std::string> nodesToHide;
    bool touchpadTouched = false;
    bool highlightBody = false;
};
