#pragma once

#include "zrframework/zrgui/zrguiactor.h"

#include <map>
#include <memory>
#include <string>

/// Turns the layout files of the data archive into trees of actors, and holds the named colours. The format is
/// described in docs/layouts.md. Frame thread only.
class GUILoader
{
public:
    static GUILoader& GetInstance();

    /// The layout at `path` within the folder. Null, after an error in the log, if it is missing or malformed.
    std::unique_ptr<GUIActor> LoadDOC(const std::string& path);
    /// The layout in `xml`; `path` names it in the log.
    std::unique_ptr<GUIActor> ParseLayout(const std::string& xml, const std::string& path);

    /// The look of an actor: a quad with a new material of the program `shader`.vs and `shader`.fs.
    ZR::RenderProxy CreateQuad(const std::string& materialName, const std::string& shader);

    /// With its closing slash. Reloads the colours.
    void SetFolder(const std::string& folder);
    void ReloadColorVariables();
    /// sRGB, 0 to 1. An unknown name is logged and gives transparent black.
    glm::vec4 GetColorVariable(const std::string& name) const;

    void RegisterBehaviour(const std::string& name, std::unique_ptr<GUIActorBehaviour> prototype);

private:
    class Builder;

    GUILoader() = default;

    std::map<std::string, std::unique_ptr<GUIActorBehaviour>> m_behaviours;
    std::map<std::string, glm::vec4> m_colors;
    std::map<std::string, std::string> m_colorTexts;
    std::string m_folder;
};
