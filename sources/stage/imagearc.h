#pragma once

#include "stage/imageitem.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <functional>
#include <map>
#include <vector>

class ImageRender;
class Preview;

/// Lays the pictures of the current kind out on an arc of up to five slots before the presenter at the podium, and
/// scrolls it while the presenter drags a picture sideways. Each kind keeps its own scroll position. Frame thread only.
class ImageArc
{
public:
    /// Which hand drags the picture.
    enum Hand : int
    {
        FirstHand,
        /// The one reported through `SetOtherHandPosition`.
        OtherHand
    };

    /// The preview whose pictures the arc lays out; null when none is installed.
    using InstalledPreview = std::function<const Preview*()>;

    /// Borrows the render for its life.
    ImageArc(ImageRender& render, InstalledPreview preview);

    void SetVisible(bool visible) { m_isVisible = visible; }
    void SetPosition(const glm::vec3& position) { m_position = position; }
    /// The podium's orientation, without translation: column 2 is up, and slot angles turn about it.
    void SetTransform(const glm::mat4& transform) { m_transform = transform; }
    void SetRadius(float radius) { m_radius = radius; }
    /// At most this many slots; fewer when there are fewer pictures.
    void SetVisibleCount(int count) { m_slotCount = count; }

    // The hands, in world space, as the object mover reports them every frame.
    void SetHandPosition(const glm::vec3& position) { m_handPosition = position; }
    void SetOtherHandPosition(const glm::vec3& position) { m_otherHandPosition = position; }
    void SetDraggingHand(int hand) { m_draggingHand = hand; }
    /// A grab begins at that hand position.
    void BeginDrag(const glm::vec3& handPosition);

    void ResetAngles();
    const std::vector<float>& GetSlotAngles() const { return m_slotAngles; }
    /// The first item shown of the current kind.
    int GetFirstIndex(ImageItem::Kind kind) const;

    void Update();

private:
    void HideOutsideSlots(const std::vector<ImageItemPtr>& items, int first) const;
    void Scroll(const std::vector<ImageItemPtr>& items, int& first);
    glm::vec3 GetCentre(bool facesCentre) const;
    void Drag(ImageItem& item, const glm::vec3& centre, int first, int count);
    void Place(ImageItem& item, int slot, const glm::vec3& centre, bool facesCentre) const;

    ImageRender& m_render;
    InstalledPreview m_preview;
    float m_radius = 0.6f;
    std::map<int, int> m_firstIndex{{ImageItem::Slide, 0}, {ImageItem::Scene, 0}};
    int m_slotCount = 5;
    bool m_isVisible = false;
    std::vector<float> m_slotAngles;
    glm::vec3 m_position{0};
    glm::mat4 m_transform{1};
    glm::vec3 m_lastHandPosition{0};
    glm::vec3 m_handPosition{0};
    glm::vec3 m_otherHandPosition{0};
    int m_draggingHand = FirstHand;
    float m_dragTotal = 0;
};
