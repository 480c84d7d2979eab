#pragma once

#include "zrframework/zrscene/zrmesh.h"

/// Full-screen passes over the finished frame. Frame thread only.
class PostProcessFilters
{
public:
    void Init();
    void UpdateFromConfig();
    bool IsAnyEnabled() const;

    /// The size in pixels of the image to filter.
    void SetSize(glm::vec2 size) { m_size = size; }

    /// Draws the texture on unit 0 over the bound framebuffer, through each filter that is on. Leaves sRGB conversion
    /// enabled.
    void Apply();

private:
    enum class Kind
    {
        Fxaa = 1
    };

    struct Filter
    {
        ZR::Program* program;
        Kind kind;
        bool enabled = false;
    };

    std::vector<Filter> m_filters;
    ZR::Mesh2D m_quad;
    glm::vec2 m_size{1.0f};
};
