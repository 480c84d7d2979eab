/*
 * Stores the parts of a placement separately and builds matrices on request, so there is no cached
 * matrix to refresh after a setter. SetLocalTransform, FitToBounds and a change of mirror mode
 * replace several parts together. New bounds do not refit the placement by themselves.
 */
#pragma once

#include "projects/transformation/itransformation.h"

/// A placement made of an offset, a rotation and a uniform scale, relative to the user's reference frame.
class UserCoordinateFrameTransformation : public ITransformation
{
public:
    Bounds GetBounds() const override { return {m_boundsMin, m_boundsMax}; }
    void SetBounds(const Bounds& bounds) override;

    // Stored relative to the origin: with origin (0, 0.3, 1.3), position (0, 1.3, 1.3) leaves
    // offset (0, 1, 0). Set the origin first, since changing it later moves the position along.
    void SetPosition(const glm::vec3& position) override { m_offset = position - m_origin; }
    void SetRotation(const glm::mat4& rotation) override;
    void SetScale(float scale) override { m_scale = glm::vec3(scale); }
    void SetOrigin(const glm::vec3& origin) override { m_origin = origin; }
    void SetBaseMatrix(const glm::mat4& matrix) override { m_baseMatrix = matrix; }
    void SetCorrection(const glm::vec3& correction) override { m_correction = correction; }

    glm::vec3 GetCorrection() const override { return m_correction; }
    glm::vec3 GetPosition() const override { return m_origin + m_offset; }
    glm::mat4 GetRotation() const override { return m_baseMatrix * m_rotation; }
    // One component is enough, as the code that writes m_scale gives all three the same value.
    float GetScale() const override { return m_scale.x; }
    glm::vec3 GetOrigin() const override { return m_origin; }
    glm::mat4 GetBaseMatrix() const override { return m_baseMatrix; }

    void DrawBoundingBox(GeometryRenderer* renderer, const glm::ivec4& color) const override;

    glm::mat4 GetTransform() const override;
    glm::mat4 GetCorrectedTransform() const override;
    void SetTransform(const glm::mat4& transform) override;
    void SetLocalTransform(const glm::mat4& transform) override;
    glm::mat4 GetInverseTransform() const override;
    glm::mat4 GetInverseCorrectedTransform() const override;
    glm::mat4 GetLocalTransform() const override;

    void FitToBounds() override;

    Ray RayToReferenceFrame(const Ray& ray) const override;
    glm::vec3 WorldToLocal(const glm::vec3& point) const override;
    glm::vec3 LocalToWorld(const glm::vec3& point) const override;
    glm::vec3 ToReferenceFrame(const glm::vec3& point) const override;
    float WorldToLocalLength(float length) const override;

    float GetFitScale() const override;
    // Multiplied on the right, so the new turn acts before the existing rotation, about the
    // volume's own axes.
    void Rotate(const glm::mat4& rotation) override { m_rotation *= rotation; }
    bool SetMirrorMode(bool on) override;

private:
    glm::mat4 RoomToReferenceFrame() const;

    glm::vec3 m_boundsMin{-1};
    glm::vec3 m_boundsMax{1};
    // Applied to local coordinates before scale and rotation, and only in the corrected matrices.
    glm::vec3 m_correction{1};
    glm::vec3 m_offset{0};
    // Can also carry uneven axis lengths left over by SetLocalTransform.
    glm::mat4 m_rotation{1};
    glm::vec3 m_scale{1};
    glm::vec3 m_origin{0};
    glm::mat4 m_baseMatrix{1};
    bool m_mirrorMode = false;
};
