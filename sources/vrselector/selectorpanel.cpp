#include "vrselector/selectorpanel.h"

#include "zrframework/zrevents/basicevents.h"
#include "zrframework/zrevents/eventmanager.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

namespace
{
const glm::vec4 k_inactive(1, 1, 1, 0.39f);
const glm::vec4 k_unavailable(0.3f, 0.3f, 0.3f, 0.1f);
const glm::vec4 k_fullscreenBox(1, 1, 1, 0.6f);
const glm::vec4 k_muted(0.8f, 0.2f, 0.2f, 0.5f);
const glm::vec4 k_notMuted(1);

const glm::ivec4 k_messageColor(255);
const glm::ivec4 k_errorColor(255, 20, 20, 255);

constexpr const char* k_pointerWidgets[] = {"vr_enable", "vr_oculus",  "vr_vive",      "catalogue",
                                            "split_eye", "fullscreen", "muteButton2D", "vr_tutorial"};
} // namespace

SelectorPanel::SelectorPanel() : m_root(std::make_unique<GUIActor>()) {}

SelectorPanel::~SelectorPanel() = default;

void SelectorPanel::Load(ZR::EventManager* events)
{
    if (std::unique_ptr loaded = GUILoader::GetInstance().LoadDOC("VRSelector.xml"))
        m_root = std::move(loaded);
    if (events)
    {
        // The widgets remember where to post.
        m_root->Subscribe(events, ZR::EVENT_GROUP_DESKTOP);
        m_root->Unsubscribe();
    }

    ZR::TextureManager& textures = *ZR::TextureManager::GetInstance();
    m_iconOff = textures.GetTexture("vr_icon_off.pvr");
    m_iconOn = textures.GetTexture("vr_icon_on.pvr");
    m_iconNotSelected = textures.GetTexture("vr_icon_notselected.pvr");
    ShowMessage("");
}

void SelectorPanel::Update(const ZR::ScreenBufferSizes& sizes, glm::vec2 pointsPerPixel, float seconds)
{
    if (m_messageSeconds > 0 && (m_messageSeconds -= seconds) <= 0)
        ShowMessage("");

    const glm::ivec2 size = glm::max(glm::ivec2(sizes.m_framebufferWidth, sizes.m_framebufferHeight), 1);
    m_viewport = {1, float(size.x) / float(size.y), size.x, size.y, pointsPerPixel.x, pointsPerPixel.y};
    m_root->Layout(m_viewport, seconds);
}

void SelectorPanel::Draw()
{
    glEnable(GL_FRAMEBUFFER_SRGB);

    // Labels are placed in points, so their text needs the density that they were laid out at.
    TextEngine& text = TextEngine::GetInstance();
    const glm::ivec2 dpi = text.GetDPI();
    text.SetDPI(int(std::lround(72 / m_viewport.pointsPerPixelX)), int(std::lround(72 / m_viewport.pointsPerPixelY)));
    m_root->Draw(m_viewport.GetProjection());
    text.Flush();
    text.SetDPI(dpi.x, dpi.y);
}

template <class Event>
void SelectorPanel::Forward(const Event& event)
{
    for (const char* name : k_pointerWidgets)
    {
        if (auto* receiver = dynamic_cast<ZR::EventReceiver<Event>*>(FindWidget(name)))
            receiver->EventReceiver_OnEvent(event);
    }
}

void SelectorPanel::MovePointer(glm::vec2 position)
{
    Forward(ZR::BasicEvents::GUIPointerMove{position.x, position.y});
}

void SelectorPanel::SetPointerPressed(bool pressed) { Forward(ZR::BasicEvents::GUIPointerButton{pressed}); }

void SelectorPanel::SetVisible(bool visible) { m_root->SetVisible(visible); }

bool SelectorPanel::IsVisible() const { return m_root->IsVisible(); }

void SelectorPanel::ShowState(HeadsetChoice choice, bool splitEye)
{
    const glm::vec4 accent = GUILoader::GetInstance().GetColorVariable("AccentBrightSolid");
    const bool inHeadset = choice == HeadsetChoice::InUse;

    SetLook("vr_enable", true, choice == HeadsetChoice::Off ? k_inactive : accent);
    SetLook("vr_oculus", choice == HeadsetChoice::Choosing, k_inactive);
    SetLook("vr_vive", choice == HeadsetChoice::Choosing, k_inactive);
    SetLook("catalogue", true, inHeadset ? k_unavailable : k_inactive);
    SetLook("vr_tutorial", true, inHeadset ? k_inactive : k_unavailable);
    SetLook("split_eye", inHeadset, splitEye ? accent : k_inactive, splitEye);

    if (GUIActor* enable = FindWidget("vr_enable"))
        enable->SetTexture(inHeadset ? m_iconOn : choice == HeadsetChoice::Off ? m_iconOff : m_iconNotSelected);
}

void SelectorPanel::SetMuted(bool muted) { SetLook("muteButton2D", true, muted ? k_muted : k_notMuted, muted); }

void SelectorPanel::SetFullscreen(bool fullscreen) { SetLook("fullscreen", true, k_fullscreenBox, fullscreen); }

void SelectorPanel::SetLook(const char* widget, bool visible, const glm::vec4& color, bool checked)
{
    if (GUIActor* actor = FindWidget(widget))
    {
        actor->SetVisible(visible);
        actor->SetColor(color);
        actor->SetChecked(checked);
    }
}

void SelectorPanel::ShowMessage(const std::string& text) { SetMessage(text, k_messageColor); }

void SelectorPanel::ShowError(const std::string& text) { SetMessage(text, k_errorColor); }

void SelectorPanel::SetMessage(const std::string& text, glm::ivec4 color)
{
    m_message = text;
    if (Label* prompt = m_root->FindActor<Label>("Promt"))
    {
        prompt->SetText(text, TextEngine::GetInstance().GetFontStyleIndex("VRPromt"), true);
        prompt->color = color;
    }
}

GUIActor* SelectorPanel::FindWidget(const std::string& name) const { return m_root->FindActor(name); }
