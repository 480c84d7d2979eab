/*
 * Keeps a row of slot angles and, on each Update, turns them into poses for the pictures the
 * render lists, around a centre near the podium. The setters and BeginDrag only store input.
 * Update fits the slot count and the first index to the list, scrolls, and then places the
 * pictures in the slots, where a grabbed one first turns the angles. ArcScroll does the angle
 * arithmetic on the stored angles themselves.
 */
#include "stage/imagearc.h"

#include "stage/imagerender.h"
#include "stage/preview.h"
#include "stage/rules/arcscroll.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// Degrees about the up axis, starting from column 0 of the podium's transform: 90 is straight
// ahead, and 130 lies 40 beyond it, away from column 0.
const std::vector<float> k_restingAngles{130, 110, 90, 70, 50};
/// A drag this far, in degrees summed over the slots, is no click.
constexpr float k_clickLimit = 5;
/// The centre lies this far from the podium towards the presenter, and this far above it.
constexpr float k_towardsPresenter = 0.6f;
constexpr float k_raisedFacingCentre = 0.1f, k_raised = 0.3f;
constexpr float k_straightAhead = 90;

std::vector<ImageItemPtr> ItemsOf(const std::vector<ImageRender::Entry>& entries)
{
    std::vector<ImageItemPtr> items;
    for (const ImageRender::Entry& entry : entries)
        items.push_back(entry.second);
    return items;
}
} // namespace

ImageArc::ImageArc(ImageRender& render, InstalledPreview preview)
    : m_render(render), m_preview(std::move(preview)), m_slotAngles(k_restingAngles)
{
}

// Without the new start position, the first step would be measured from where the previous drag
// ended.
void ImageArc::BeginDrag(const glm::vec3& handPosition)
{
    m_lastHandPosition = handPosition;
    m_dragTotal = 0;
}

void ImageArc::ResetAngles() { m_slotAngles = k_restingAngles; }

int ImageArc::GetFirstIndex(ImageItem::Kind kind) const
{
    const auto found = m_firstIndex.find(kind);
    return found == m_firstIndex.end() ? 0 : found->second;
}

void ImageArc::Update()
{
    const std::vector<ImageItemPtr> items = ItemsOf(m_render.GetImages(false));
    const int count = int(items.size());
    if (!m_isVisible || count == 0 || m_slotCount <= 0)
    {
        // The angles go back to rest but the stored first index stays, so the arc reopens at the
        // same picture.
        m_render.HideAllButMirror();
        ResetAngles();
        return;
    }

    const ImageItem::Kind kind = m_render.GetCurrentKind();
    m_slotCount = std::min(m_slotCount, count);
    // The list may have shrunk since the arc was scrolled.
    int first = ArcScroll::ClampFirst(GetFirstIndex(kind), count, m_slotCount);
    // Slots cut off here lose their angles, and added ones start at the last resting angle, 50.
    m_slotAngles.resize(size_t(m_slotCount), k_restingAngles.back());
    HideOutsideSlots(items, first);
    Scroll(items, first);

    const Preview* preview = m_preview();
    const bool facesCentre = preview && preview->FacesCentre();
    const glm::vec3 centre = GetCentre(facesCentre);
    for (int i = first; i < std::min(first + m_slotCount, count); ++i)
    {
        ImageItem& item = *items[size_t(i)];
        const InteractiveCuboidPtr& box = item.GetInteractiveObject();
        const bool isDragged = box && box->m_isGrabbed;
        if (isDragged)
            Drag(item, centre, first, count);
        // Placing follows the drag so that this picture uses the turned angles; those earlier in
        // the loop catch up at the next update.
        Place(item, i - first, centre, facesCentre);
        if (isDragged)
        {
            box->SetPositionAndRotation(item.GetPosition(), item.GetRotation());
            m_lastHandPosition = m_draggingHand == OtherHand ? m_otherHandPosition : m_handPosition;
        }
    }
    m_firstIndex[kind] = first;
}

void ImageArc::HideOutsideSlots(const std::vector<ImageItemPtr>& items, int first) const
{
    for (int i = 0; i < int(items.size()); ++i)
    {
        if (i < first || i > first + m_slotCount - 1)
            items[size_t(i)]->SetVisible(false);
    }
}

void ImageArc::Scroll(const std::vector<ImageItemPtr>& items, int& first)
{
    switch (ArcScroll::Scroll(m_slotAngles, first, int(items.size())))
    {
    // The first index has already moved: going from 2 to 3 with five slots hides picture 2 and
    // shows picture 7.
    case ArcScroll::Move::Forward:
        items[size_t(first - 1)]->SetVisible(false);
        items[size_t(first + m_slotCount - 1)]->SetVisible(true);
        break;
    case ArcScroll::Move::Back:
        items[size_t(first + m_slotCount)]->SetVisible(false);
        items[size_t(first)]->SetVisible(true);
        break;
    default:
        break;
    }
}

glm::vec3 ImageArc::GetCentre(bool facesCentre) const
{
    const float raised = facesCentre ? k_raisedFacingCentre : k_raised;
    return glm::vec3(m_transform[3]) + raised * glm::vec3(m_transform[2]) -
           k_towardsPresenter * glm::vec3(m_transform[1]) + m_position;
}

/// Turns the slots by the hand's turn about the centre since the last step. The drag counts the turn once for every
/// slot it moved, so a picture dragged far enough is no click.
void ImageArc::Drag(ImageItem& item, const glm::vec3& centre, int first, int count)
{
    const glm::vec3& hand = m_draggingHand == OtherHand ? m_otherHandPosition : m_handPosition;
    const std::optional<float> step = ArcScroll::GetDragStep(centre, m_lastHandPosition, hand);
    if (!step)
        return;
    // One step of 1 degree that moves five slots adds 5, which already rules out a click. Steps of
    // opposite sign cancel out.
    m_dragTotal += float(ArcScroll::Turn(m_slotAngles, *step, first, count)) * *step;
    item.SetClickAllowed(std::abs(m_dragTotal) < k_clickLimit);
}

void ImageArc::Place(ImageItem& item, int slot, const glm::vec3& centre, bool facesCentre) const
{
    const float angle = m_slotAngles[size_t(slot)];
    const glm::vec3 up(m_transform[2]);
    const glm::vec3 direction =
        glm::mat3(glm::rotate(glm::mat4(1), glm::radians(angle), up)) * glm::vec3(m_transform[0]);

    glm::mat4 rotation = m_transform;
    if (facesCentre)
        rotation[2] = -rotation[2];
    // A picture at 90 keeps the podium's heading, and one at 110 turns by 20, so its heading
    // follows its place on the arc.
    rotation = rotation * glm::rotate(glm::mat4(1), glm::radians(angle - k_straightAhead), glm::vec3(0, 0, 1));
    item.SetPosition(centre + m_radius * direction);
    item.SetRotation(rotation);
}
