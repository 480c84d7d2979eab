#pragma once

#include "stage/preview.h"

#include <glm/vec2.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct PresentationFile;

namespace ZR
{
class Texture;
}

/// One picture for each narration of the current presentation, the scenes, shown by the narration's thumbnail or, for
/// one without a readable thumbnail, the default picture. Letting go of a picture, after a grab that was no drag,
/// plays the presentation from that narration.
class ScenePreview : public Preview
{
public:
    /// A copy of the presentation to show, if any.
    using PresentationSource = std::function<std::optional<PresentationFile>()>;
    /// Plays the current presentation from its narration of that index.
    using ScenePlayer = std::function<void(int narration)>;

    ScenePreview();
    ~ScenePreview() override;

    void SetPresentationSource(PresentationSource source) { m_source = std::move(source); }
    void SetScenePlayer(ScenePlayer player) { m_player = std::move(player); }

    void NextSlide() override {}
    void PreviousSlide() override {}
    void Refresh() override;
    void Build() override { Refresh(); }
    bool FacesCentre() const override { return true; }

    const std::vector<std::shared_ptr<ZR::Texture>>& GetTextures() const { return m_textures; }

private:
    std::vector<std::shared_ptr<ZR::Texture>> m_textures;
    std::vector<glm::vec2> m_sizes;
    PresentationSource m_source;
    ScenePlayer m_player;
};
