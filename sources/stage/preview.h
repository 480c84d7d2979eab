#pragma once

#include "stage/previewpictures.h"

/// A row of pictures for the image arc before the presenter: the slides, or the scenes of the playing presentation.
/// `Core` has one installed at a time; the podium chooses which. Frame thread only: building one reads files and
/// uploads textures.
class Preview
{
public:
    virtual ~Preview() = default;

    /// Where its pictures go, borrowed for its life.
    void SetStage(const PictureStage& stage) { m_stage = stage; }
    /// The podium shows or hides it; only a visible preview refreshes.
    void SetVisible(bool visible) { m_isVisible = visible; }
    bool GetVisible() const { return m_isVisible; }
    /// The next refresh that finds it visible rebuilds it.
    void SetNeedsRefresh(bool needed) { m_needsRefresh = needed; }
    bool GetNeedsRefresh() const { return m_needsRefresh; }

    virtual void NextSlide() = 0;
    virtual void PreviousSlide() = 0;
    /// Rebuilds the pictures.
    virtual void Refresh() = 0;
    void RefreshIfNeeded();
    /// The first build, right after `SetStage`.
    virtual void Build() = 0;
    /// Whether its pictures turn towards the arc's centre.
    virtual bool FacesCentre() const = 0;

protected:
    PictureStage m_stage;
    bool m_isVisible = false;
    bool m_needsRefresh = false;
};
