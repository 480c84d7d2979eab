#pragma once

#include "stage/preview.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

class SlideShow;
class SupplementalLibrary;

namespace ZR
{
class Texture;
}

/// One picture for each of the supplemental library's active files, the slides: a PNG picture, or a card's thumbnail.
/// Letting go of a picture, after a grab that was no drag, shows that slide. A file that cannot be read shows the
/// default picture.
class SlidePreview : public Preview
{
public:
    /// Borrows both for its life.
    SlidePreview(const SupplementalLibrary& library, SlideShow& slides) : m_library(library), m_slides(slides) {}

    /// The next slide, past the last none, then the first again.
    void NextSlide() override;
    void PreviousSlide() override;
    /// With as many files as before, the textures are kept and refilled.
    void Refresh() override;
    void Build() override { Refresh(); }
    bool FacesCentre() const override { return true; }

    const std::vector<std::shared_ptr<ZR::Texture>>& GetTextures() const { return m_textures; }

private:
    void StepTo(int slide);
    int CountSlides() const;

    const SupplementalLibrary& m_library;
    SlideShow& m_slides;

    std::vector<std::shared_ptr<ZR::Texture>> m_textures;
    std::vector<glm::vec2> m_sizes;
};
