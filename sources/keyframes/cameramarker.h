#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <optional>
#include <string>
#include <vector>

struct SceneServices;

/// Where a camera marker stands and the way it turns.
struct CameraViewpoint
{
    glm::vec3 position{0.f};
    glm::quat rotation{1.f, 0.f, 0.f, 0.f};
};

/// What a track shows of itself while it is previewed: the viewpoint of each key frame, and of the time previewed
/// while there is a key frame at all.
struct TrackMarkers
{
    std::vector<CameraViewpoint> keyFrames;
    std::optional<CameraViewpoint> current;
};

/// The markers of `timeline` at `time`, with `viewpointAt(time)` giving the viewpoint that the track holds then.
template <class Timeline, class ViewpointAt>
TrackMarkers CollectTrackMarkers(const Timeline& timeline, int time, ViewpointAt viewpointAt)
{
    TrackMarkers markers;
    for (const auto& [start, frame] : timeline.GetFrames())
        markers.keyFrames.push_back(viewpointAt(start));
    if (!timeline.IsEmpty())
        markers.current = viewpointAt(time);
    return markers;
}

struct TrackMarkerStyle
{
    glm::ivec3 keyFrameColor;
    glm::ivec3 currentColor;
    /// The label of the key frame with this number, counted from 1.
    std::string (*label)(int number);
};

/// A short camera frustum at each key frame's viewpoint with its number beside it, and one without a label at the
/// current viewpoint, seen through the loaded project's `projection`.
void DrawTrackMarkers(const SceneServices& scene, const glm::mat4& projection, const TrackMarkers& markers,
                      const TrackMarkerStyle& style);
