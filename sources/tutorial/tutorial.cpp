#include "tutorial/tutorial.h"

#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrcamera/vrworldtransform.h"
#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/labeltexturefactory.h"

#include <pugixml.hpp>

namespace
{
constexpr const char* k_tutorialFile = "Tutorial.xml";

constexpr glm::ivec2 k_labelSize{900, 300};
constexpr int k_labelFontStyle = 3;
constexpr float k_metresPerPixel = 0.0012f;
const glm::vec4 k_labelBackground{0.4f, 0.4f, 0.4f, 0.1f};

TutorialStep ReadStep(const pugi::xml_node& element)
{
    TutorialStep step{.m_name = element.attribute("name").value(),
                      .m_text = element.attribute("text").value(),
                      .m_endEvent = element.attribute("endevent").value(),
                      // Decimal, or hexadecimal after "0x"; anything else is 0.
                      .m_durationMs = element.attribute("duration").as_int()};
    // True as "1", "true" or "yes" begin.
    for (const pugi::xml_node var : element.children("var"))
        step.m_vars[var.attribute("name").value()] = var.attribute("value").as_bool();
    return step;
}
} // namespace

Tutorial& Tutorial::GetInstance()
{
    static Tutorial tutorial;
    return tutorial;
}

void Tutorial::Init(const SceneServices& scene)
{
    m_scene = scene;
    Load();
}

void Tutorial::Load()
{
    const std::optional<std::string> xml = ZR::ReadResource(k_tutorialFile);
    if (!xml)
    {
        QZERROR("Missing file: %s", k_tutorialFile);
        return;
    }
    Parse(*xml);
}

void Tutorial::Parse(std::string_view xml)
{
    pugi::xml_document document;
    document.load_buffer(xml.data(), xml.size());

    m_steps.clear();
    for (const pugi::xml_node element : document.child("tutorial").children("step"))
        m_steps.push_back(ReadStep(element));
    m_currentStep = 0;
}

void Tutorial::Start()
{
    m_active = true;
    m_currentStep = 0;
    m_elapsedMs = 0;
}

void Tutorial::Update(float seconds)
{
    m_elapsedMs += int(seconds * 1000);
    if (!m_active)
        return;

    const TutorialStep* step = GetCurrentStep();
    if (!step)
    {
        Finish();
        return;
    }
    if (!step->m_text.empty())
        ShowText(step->m_text);
    if (step->m_durationMs != 0 && m_elapsedMs > step->m_durationMs)
        Advance();
}

void Tutorial::OnEvent(const std::string& name)
{
    const TutorialStep* step = m_active ? GetCurrentStep() : nullptr;
    if (!step)
        return;

    if (name == step->m_endEvent)
        Advance();
    if (m_currentStep == m_steps.size())
        Finish();
}

bool Tutorial::GetStepVar(const std::string& name) const
{
    const TutorialStep* step = m_active ? GetCurrentStep() : nullptr;
    if (!step)
        return false;
    const auto found = step->m_vars.find(name);
    return found != step->m_vars.end() && found->second;
}

const TutorialStep* Tutorial::GetCurrentStep() const
{
    return m_currentStep < m_steps.size() ? &m_steps[m_currentStep] : nullptr;
}

void Tutorial::Advance()
{
    ++m_currentStep;
    m_elapsedMs = 0;
}

void Tutorial::Finish()
{
    m_active = false;
    m_currentStep = 0;
    m_elapsedMs = 0;
}

/// A metre before the eyes, facing them.
void Tutorial::ShowText(const std::string& text) const
{
    if (!m_scene.labels)
        return;

    auto texture =
        m_scene.labels->GetTexture(text, glm::ivec4(255), k_labelBackground, k_labelFontStyle, k_labelSize, true);
    const ZR::VRWorldTransform& world = *m_scene.world;
    const glm::vec3 position = world.GetHeadPosition() - glm::vec3(world.GetMatrix()[2]);

    GeometryRenderer& geometry = *m_scene.geometry;
    geometry.AddVertex(position, k_metresPerPixel, glm::ivec4(255));
    geometry.SetTexture(std::move(texture), k_labelSize, k_labelSize / 2);
    geometry.CommitBillboards();
}
