#pragma once

#include <glm/mat4x4.hpp>

class GeometryRenderer;
class UserGeometrySync;
struct SheetFaces;

/// The edges of the cube from -1 to 1, each corner coloured by its place as red, green and blue.
void DrawCornerColouredBox(GeometryRenderer& renderer, UserGeometrySync& sync, const glm::mat4& box, float size);

/// A cone on each top corner that points the way the rays go, and a dot at each corner of the slab.
void DrawCastMarkers(GeometryRenderer& renderer, UserGeometrySync& sync, const glm::mat4& box, glm::vec2 slab);

/// A line through the sheet for each ray: dark red where it is thin, pale yellow where it is thickest.
void DrawThicknessLines(GeometryRenderer& renderer, const SheetFaces& faces);
