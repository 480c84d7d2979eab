#pragma once

#include "stage/imageitem.h"

#include <string>
#include <utility>
#include <vector>

class GeometryRenderer;
class HeadsetStatus;

/// Every flat picture of the room, in the order they were added, and which kinds of them are shown. Only the pictures
/// of an active kind are drawn, and only in a headset. The drone's mirror is active from the start. Frame thread only.
class ImageRender
{
public:
    using Entry = std::pair<ImageItem::Kind, ImageItemPtr>;

    /// Borrows both for its life; they may be null where nothing is drawn.
    ImageRender(GeometryRenderer* geometry, const HeadsetStatus* headset) : m_geometry(geometry), m_headset(headset) {}

    void AddImage(ImageItemPtr item);
    /// Its first entry; nothing if it is not here.
    void RemoveImage(const ImageItemPtr& item);

    /// Those of the active kinds, in order; the mirror only if asked for.
    std::vector<Entry> GetImages(bool includeMirror) const;
    /// Active or not.
    std::vector<Entry> GetImagesOfKind(ImageItem::Kind kind) const;
    std::vector<std::string> GetImageNames() const;

    /// The kind that the arc lays out: the second active one, when there are two or more, else the first.
    ImageItem::Kind GetCurrentKind() const;
    /// Switching a kind on shows its pictures and hides those of every other kind but the mirror; switching it off
    /// hides its pictures.
    void SetKindActive(ImageItem::Kind kind, bool on);
    /// Hides every picture but the mirror, leaving the active kinds as they are.
    void HideAllButMirror();

    void ClearSelection();
    /// Selects that slide alone; past the last slide, none.
    void SelectSlide(int index);

    /// Draws the visible pictures of the active kinds.
    void Update();

private:
    bool IsActive(ImageItem::Kind kind) const;
    void Draw(ImageItem& item) const;

    GeometryRenderer* m_geometry;
    const HeadsetStatus* m_headset;
    std::vector<Entry> m_entries;
    std::vector<ImageItem::Kind> m_activeKinds{ImageItem::Mirror};
};
