/*
 * Draws a user's head as a wire frame, with an optional face whose eyes, brows and mouth follow
 * the emotion and the loudness. HeadPainter works in flat face coordinates: each part adds its
 * points, which Add moves into the scene, and then commits them as one primitive. Points must
 * therefore be committed before the next part starts. DrawAvatar chooses the parts, while
 * DrawAvatarAntenna adds only an upright antenna.
 */
#include "geometryrenderer/geometryrenderer.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <algorithm>

namespace
{
constexpr float k_frameRadius = 0.006f;
constexpr float k_featureRadius = 0.0032f;
constexpr glm::vec2 k_faceHalfSize(0.18f, 0.12f);
constexpr glm::vec2 k_rearHalfSize(0.12f, 0.06f);
constexpr float k_headDepth = 0.12f;

constexpr float k_eyeSpacing = 0.033f;
constexpr float k_eyeHeight = -0.03f;
constexpr float k_lipHeight = 0.03f;
/// How far the features stand before the face.
constexpr float k_relief = 0.0072f;
constexpr float k_partyTilt = 0.125f;

/// Draws the parts of one head, in metres as someone facing it sees them: x to the right, y down and z towards them.
class HeadPainter
{
public:
    // Halves the colour; the painter uses this darker shade for all parts but the rear of the
    // frame.
    HeadPainter(GeometryRenderer& renderer, const glm::ivec3& userColor, const glm::mat4& head)
        : m_renderer(renderer), m_head(head), m_color(userColor / 2)
    {
    }

    // A front rectangle, four edges running back and a smaller rear rectangle. The rear is
    // darkened to a fifth, so a user colour of 200 gives 100 in front and 20 behind.
    void Frame()
    {
        // The first corner is repeated to close the loop; the edges use only the first four
        // entries, or one would be drawn twice.
        constexpr glm::vec2 k_loop[] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 1}};
        const auto addFront = [&](glm::vec2 corner) { Add({corner * k_faceHalfSize, 0}, k_frameRadius); };
        const auto addRear = [&](glm::vec2 corner) {
            Add({corner * k_rearHalfSize, -k_headDepth}, k_frameRadius, m_color / 5);
        };

        std::ranges::for_each(k_loop, addFront);
        m_renderer.CommitTube();
        for (const glm::vec2 corner : std::span(k_loop).first(4))
        {
            addFront(corner);
            addRear(corner);
            m_renderer.CommitTube();
        }
        std::ranges::for_each(k_loop, addRear);
        m_renderer.CommitTube();
    }

    void Face()
    {
        // The first corner lies between the other two, so the three span the whole face rectangle.
        for (const glm::vec2 corner : {glm::vec2(1, 1), glm::vec2(1, -1), glm::vec2(-1, 1)})
            Add({corner * k_faceHalfSize, 0}, k_frameRadius);
        m_renderer.SetTexture(ZR::TextureManager::GetInstance()->GetTexture("qzGuyFace.pvr"));
        m_renderer.CommitTriangles();
    }

    void RoundEyes()
    {
        for (const float x : {k_eyeSpacing, -k_eyeSpacing})
            Add({x, k_eyeHeight, k_relief}, 0.012f);
        m_renderer.CommitSpheres();
    }

    void ArchEyes()
    {
        // y points down, so `top` is the smaller value and the arch bulges upwards.
        constexpr float outer = 0.013333333f, inner = outer / 2, end = -0.0325f, top = -0.04f;
        for (const float x : {k_eyeSpacing, -k_eyeSpacing})
        {
            Stroke({{x - outer, end}, {x - inner, top}, {x + inner, top}, {x + outer, end}}, k_featureRadius,
                   2 * k_relief);
        }
    }

    void CrossEyes()
    {
        for (const float x : {k_eyeSpacing, -k_eyeSpacing})
        {
            const glm::vec2 centre(x, k_eyeHeight);
            for (const glm::vec2 arm : {glm::vec2(0.012f, 0.012f), glm::vec2(-0.012f, 0.012f)})
                Stroke({centre + arm, centre - arm}, 0.003f);
        }
    }

    /// They sink a little as the mouth opens.
    void Brows(float openness, bool angry)
    {
        // Distances above the centre: 0.05 and 0.0625 with the mouth closed, 0.045 and 0.05625
        // with it fully open.
        const float low = 0.05f - 0.005f * openness, high = 1.25f * low;
        // The end at half the eye spacing is the inner one. It is the lower end for an angry face
        // and the higher one for a sad face. A negative x mirrors the brow.
        for (const float x : {k_eyeSpacing, -k_eyeSpacing})
            Stroke({{1.5f * x, angry ? -high : -low}, {0.5f * x, angry ? -low : -high}});
    }

    void Frown(float openness)
    {
        constexpr float corner = 0.0375f;
        const float jaw = GetJaw(openness);
        std::vector<glm::vec2> lips{{-0.048f, corner}, {-0.024f, k_lipHeight}, {0.024f, k_lipHeight}, {0.048f, corner}};
        // Up to this level the mouth is a single open line with drooping corners; above it, the
        // jaw closes the outline. The first point is copied into the list before the insertion can
        // move the vector's storage.
        if (openness > 0.1f)
            lips.insert(lips.end(), {{0.048f, jaw}, {-0.048f, jaw}, lips.front()});
        Stroke(lips);
    }

    void Smile(float openness)
    {
        constexpr glm::vec2 left(-0.048f, 0.0225f), right(0.048f, 0.0225f);
        const float jaw = GetJaw(openness);
        // With the mouth closed the jaw lies on the lip line, so the outline folds into a single
        // curve with raised corners.
        Stroke({left, {-0.024f, k_lipHeight}, {0.024f, k_lipHeight}, right, {0.024f, jaw}, {-0.024f, jaw}, left});
    }

    void PlainMouth(float openness)
    {
        constexpr glm::vec2 left(-0.036f, k_lipHeight), right(0.036f, k_lipHeight);
        const float jaw = GetJaw(openness);
        Stroke({left, right, {0.024f, jaw}, {-0.024f, jaw}, left});
    }

    /// A cone with a tuft.
    void Antenna(float tilt)
    {
        // The tip leans further than the base: a tilt of 0.125 puts the base at x = 0.125 and the
        // tip at about 0.194.
        const glm::vec2 tip(1.55f * tilt, -0.225f);
        // Two points with different radii make the cone, narrow at the tip and 0.0632 wide at the
        // base.
        Add({tip, k_relief}, k_featureRadius);
        Add({tilt, -0.075f, k_relief}, 0.0632f);
        m_renderer.CommitSWCCylinders();

        for (const glm::vec2 strand : {glm::vec2(0, -0.255f), glm::vec2(-0.008f, -0.245f), glm::vec2(0.02f, -0.245f)})
            Stroke({tip, strand + glm::vec2(1.5f * tilt, 0)});
    }

private:
    // Runs from 0.03, level with the lips, to 0.09 for an openness of 1.
    static float GetJaw(float openness) { return k_lipHeight + 0.06f * openness; }

    void Add(glm::vec3 point, float radius) { Add(point, radius, m_color); }
    void Add(glm::vec3 point, float radius, glm::ivec3 color)
    {
        // The painter's axes are opposite to those of the head matrix, hence the subtraction: the
        // point (0, -0.1, 0), above the centre, lands 0.1 along the matrix's second axis.
        m_renderer.AddVertex(glm::vec3(m_head[3]) - glm::mat3(m_head) * point, radius, {color, 255});
    }

    // One tube through the points in order; a closed shape has to repeat its first point.
    void Stroke(const std::vector<glm::vec2>& points, float radius = k_featureRadius, float relief = k_relief)
    {
        for (const glm::vec2 point : points)
            Add({point, relief}, radius);
        m_renderer.CommitTube();
    }

    GeometryRenderer& m_renderer;
    glm::mat4 m_head;
    glm::ivec3 m_color;
};
} // namespace

void GeometryRenderer::DrawAvatar(const glm::ivec3& color, const glm::mat4& head, float mouthOpenness, bool showFace,
                                  int emotion)
{
    HeadPainter painter(*this, color, head);
    painter.Frame();
    if (!showFace)
        return;

    painter.Face();
    if (emotion == Inactive)
        painter.CrossEyes();
    else if (emotion == Party)
        painter.ArchEyes();
    else
        painter.RoundEyes();

    // The level comes from a peer, and may not be a number.
    const float openness = mouthOpenness > 0 ? std::min(mouthOpenness, 1.0f) : 0;
    switch (emotion)
    {
    case Happy:
        painter.Smile(openness);
        break;
    case Sad:
    case Angry:
        painter.Brows(openness, emotion == Angry);
        painter.Frown(openness);
        break;
    case Party:
        painter.Smile(openness);
        painter.Antenna(k_partyTilt);
        break;
    // Neutral, inactive and unknown values end here, so an unexpected number from a peer still
    // gives a face.
    default:
        painter.PlainMouth(openness);
    }
}

void GeometryRenderer::DrawAvatarAntenna(const glm::ivec3& color, const glm::mat4& head)
{
    HeadPainter(*this, color, head).Antenna(0);
}
