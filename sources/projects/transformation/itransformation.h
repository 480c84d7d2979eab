#pragma once

#include <glm/glm.hpp>

#include <utility>

class GeometryRenderer;

/// Where a project stands in the room. The data fills its bounds in local coordinates; the room has z up.
class ITransformation
{
public:
    /// The lower and the upper corner.
    using Bounds = std::pair<glm::vec3, glm::vec3>;
    /// A point and a direction.
    using Ray = std::pair<glm::vec3, glm::vec3>;

    virtual ~ITransformation() = default;

    virtual Bounds GetBounds() const = 0;
    virtual void SetBounds(const Bounds& bounds) = 0;

    virtual void SetPosition(const glm::vec3& position) = 0;
    virtual void SetRotation(const glm::mat4& rotation) = 0;
    virtual void SetScale(float scale) = 0;
    /// The origin and the base matrix make the reference frame, in which users of a session agree on placements.
    virtual void SetOrigin(const glm::vec3&) {}
    virtual void SetBaseMatrix(const glm::mat4&) {}
    /// A scale for each local axis, applied before everything else.
    virtual void SetCorrection(const glm::vec3& correction) = 0;

    virtual glm::vec3 GetCorrection() const = 0;
    virtual glm::vec3 GetPosition() const = 0;
    virtual glm::mat4 GetRotation() const = 0;
    virtual float GetScale() const = 0;
    virtual glm::vec3 GetOrigin() const { return glm::vec3(0); }
    virtual glm::mat4 GetBaseMatrix() const { return glm::mat4(1); }

    /// Adds the dashed edges of the bounds, in local coordinates.
    virtual void DrawBoundingBox(GeometryRenderer* renderer, const glm::ivec4& color) const = 0;

    virtual glm::mat4 GetTransform() const = 0;
    /// From local to room coordinates: the model matrix.
    virtual glm::mat4 GetCorrectedTransform() const = 0;
    /// These two average a scale that is not uniform.
    virtual void SetTransform(const glm::mat4& transform) = 0;
    virtual void SetLocalTransform(const glm::mat4& transform) = 0;
    virtual void SetReferenceTransform(const glm::mat4&) {}
    virtual glm::mat4 GetInverseTransform() const = 0;
    virtual glm::mat4 GetInverseCorrectedTransform() const = 0;
    virtual glm::mat4 GetLocalTransform() const = 0;

    /// Makes the data one unit large and puts it, unturned, in front of the user.
    virtual void FitToBounds() = 0;

    virtual Ray RayToReferenceFrame(const Ray& ray) const = 0;
    virtual glm::vec3 WorldToLocal(const glm::vec3& point) const = 0;
    virtual glm::vec3 LocalToWorld(const glm::vec3& point) const = 0;
    virtual glm::vec3 ToReferenceFrame(const glm::vec3& point) const { return point; }
    virtual float WorldToLocalLength(float length) const = 0;

    /// The scale that `FitToBounds` chooses.
    virtual float GetFitScale() const = 0;
    /// Turns the data about its own axes.
    virtual void Rotate(const glm::mat4& rotation) = 0;
    /// A change refits the data and returns true.
    virtual bool SetMirrorMode(bool on) = 0;
};
