/*
 * Keeps the room's flat pictures in a list of kind and item, and draws those whose kind is active
 * and whose own visible flag is set. The two conditions are separate: switching a kind changes
 * both, while hiding everything but the mirror changes just the flags. For each frame, Update
 * walks the entries and passes the ones that qualify to Draw, which works out the corners from the
 * texture size and the item's scale and rotation, moves the item's grab box along, and hands
 * triangles and outline lines to the geometry renderer.
 */
#include "stage/imagerender.h"

#include "geometryrenderer/geometryrenderer.h"
#include "vrselector/headsetstatus.h"

#include <glm/common.hpp>

#include <algorithm>

namespace
{
constexpr float k_longerSide = 0.1f;
/// How far the picture stands out from its anchor, along its rotation's column 1.
constexpr float k_standOut = 0.1f;
constexpr float k_boxDepth = 0.1f;
constexpr float k_boxMargin = 0.02f;
constexpr glm::ivec3 k_white(255);
constexpr float k_vertexSize = 0.01f;
constexpr glm::ivec3 k_selectionColor(255, 153, 5);
constexpr float k_selectionWidth = 0.005f;

struct Corners
{
    glm::vec3 lowerLeft, lowerRight, upperLeft, upperRight;
};

/// The rectangle's corners as the texture spans them: rows run from the first corner towards the third.
Corners GetCorners(const ImageItem& item, glm::vec2 extent)
{
    const glm::mat4& r = item.GetRotation();
    const float scale = item.GetScale();
    const glm::vec3 across(r[0]), out(r[1]), up(r[2]);
    const glm::vec3 origin = item.GetPosition() + glm::vec3(r[3]) + k_standOut * out;
    const glm::vec3 halfWidth = 0.5f * extent.x * scale * across;
    // The lower edge lies 0.1 times the scale under the origin whatever the picture's shape, so
    // pictures of different shapes stand on one line. extent.y is zero or negative and lowers the
    // top edge.
    const glm::vec3 bottom = origin - k_longerSide * scale * up, top = origin + extent.y * scale * up;
    return {bottom - halfWidth, bottom + halfWidth, top - halfWidth, top + halfWidth};
}
} // namespace

void ImageRender::AddImage(ImageItemPtr item)
{
    // The kind is copied into the entry here, and the filters below compare this copy instead of
    // asking the item again.
    const ImageItem::Kind kind = item->GetKind();
    m_entries.emplace_back(kind, std::move(item));
}

void ImageRender::RemoveImage(const ImageItemPtr& item)
{
    const auto found = std::ranges::find(m_entries, item, &Entry::second);
    if (found != m_entries.end())
        m_entries.erase(found);
}

bool ImageRender::IsActive(ImageItem::Kind kind) const
{
    return std::ranges::find(m_activeKinds, kind) != m_activeKinds.end();
}

std::vector<ImageRender::Entry> ImageRender::GetImages(bool includeMirror) const
{
    std::vector<Entry> images;
    for (const Entry& entry : m_entries)
    {
        if (IsActive(entry.first) && (includeMirror || entry.first != ImageItem::Mirror))
            images.push_back(entry);
    }
    return images;
}

std::vector<ImageRender::Entry> ImageRender::GetImagesOfKind(ImageItem::Kind kind) const
{
    std::vector<Entry> images;
    std::ranges::copy_if(m_entries, std::back_inserter(images),
                         [kind](const Entry& entry) { return entry.first == kind; });
    return images;
}

std::vector<std::string> ImageRender::GetImageNames() const
{
    std::vector<std::string> names;
    for (const Entry& entry : m_entries)
        names.push_back(entry.second->GetName());
    return names;
}

ImageItem::Kind ImageRender::GetCurrentKind() const
{
    // The mirror is first in the list from the start, so the second place is normally the kind
    // switched on after it. At least one kind must be active, since front() on an empty vector is
    // undefined.
    return m_activeKinds.size() >= 2 ? m_activeKinds[1] : m_activeKinds.front();
}

void ImageRender::SetKindActive(ImageItem::Kind kind, bool on)
{
    if (on)
    {
        // A kind is listed at most once, so switching it on again keeps its place in the order.
        if (!IsActive(kind))
            m_activeKinds.push_back(kind);
        for (const auto& [itemKind, item] : m_entries)
        {
            // Mirror items are left alone unless the mirror itself is being switched on. Other
            // kinds are hidden here but stay active until they are switched off.
            if (itemKind == kind || itemKind != ImageItem::Mirror)
                item->SetVisible(itemKind == kind);
        }
        return;
    }
    if (!IsActive(kind))
        return;
    std::erase(m_activeKinds, kind);
    for (const auto& [itemKind, item] : m_entries)
    {
        if (itemKind == kind)
            item->SetVisible(false);
    }
}

void ImageRender::HideAllButMirror()
{
    for (const auto& [kind, item] : m_entries)
    {
        if (kind != ImageItem::Mirror)
            item->SetVisible(false);
    }
}

void ImageRender::ClearSelection()
{
    for (const Entry& entry : m_entries)
        entry.second->SetSelected(false);
}

void ImageRender::SelectSlide(int index)
{
    const std::vector<Entry> slides = GetImagesOfKind(ImageItem::Slide);
    ClearSelection();
    // The index counts slides in the order they were added, whether or not their kind is active. A
    // negative index leaves nothing selected.
    if (index >= 0 && size_t(index) < slides.size())
        slides[size_t(index)].second->SetSelected(true);
}

void ImageRender::Update()
{
    if (!m_headset->ShouldUseVirtualDisplay())
        return;
    for (const auto& [kind, item] : m_entries)
    {
        if (item->GetVisible() && IsActive(kind))
            Draw(*item);
    }
}

void ImageRender::Draw(ImageItem& item) const
{
    const glm::vec2 size = item.GetSize();
    const float longer = glm::max(size.x, size.y);
    // The drawn width, and the height measured down from the top edge, of a picture at scale 1.
    const glm::vec2 extent =
        longer > 0 ? glm::vec2(k_longerSide * size.x / longer, -k_longerSide * (1 - size.y / longer)) : glm::vec2(0);
    const Corners corners = GetCorners(item, extent);
    if (const InteractiveCuboidPtr& box = item.GetInteractiveObject())
    {
        box->SetSize({extent.x, extent.y + k_boxMargin, k_boxDepth});
        box->SetPositionAndRotation(corners.lowerLeft, item.GetRotation());
    }

    GeometryRenderer& renderer = *m_geometry;
    for (const glm::vec3& corner : {corners.lowerLeft, corners.lowerRight, corners.upperLeft})
        renderer.AddVertexIntColor(corner, k_vertexSize, k_white);
    renderer.SetTexture(item.GetTexture());
    renderer.CommitTriangles();

    if (!item.GetSelected())
        return;
    // The outline needs the fourth corner, which the triangles above are not given.
    const std::pair<glm::vec3, glm::vec3> edges[] = {{corners.lowerLeft, corners.lowerRight},
                                                     {corners.lowerLeft, corners.upperLeft},
                                                     {corners.upperLeft, corners.upperRight},
                                                     {corners.lowerRight, corners.upperRight}};
    for (const auto& [from, to] : edges)
    {
        renderer.AddVertexIntColor(from, k_selectionWidth, k_selectionColor);
        renderer.AddVertexIntColor(to, k_selectionWidth, k_selectionColor);
        renderer.CommitLines();
    }
}
