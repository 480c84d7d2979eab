/*
 * Keeps a list of full-screen filters and draws a quad through the program of each enabled one.
 * `Init` has to run first, with a GL context; filters start disabled, so nothing is drawn until
 * `UpdateFromConfig` has read the settings.
 */
#include "zrframework/zrscene/postprocessfilters.h"

#include "configsettings/configmanager.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrshader/zrshadermanager.h"

#include <algorithm>

namespace
{
void PrepareFxaa(const ZR::Program& program, glm::vec2 size)
{
    glEnable(GL_FRAMEBUFFER_SRGB);
    program.SetUniform("u_filterTexture", 0);
    // The step from one texel to the next: 1920 x 1080 gives about (0.00052, 0.00093, 0). Neither
    // side of the size may be 0.
    program.SetUniform("u_inverseFilterTextureSize", glm::vec3(1.0f / size, 0.0f));
    program.SetUniform("u_fxaaSpanMax", 16.0f);
    program.SetUniform("u_fxaaReduceMin", 1.0f / 12.0f);
    program.SetUniform("u_fxaaReduceMul", 1.0f / 16.0f);
}
} // namespace

void PostProcessFilters::Init()
{
    // Appends, so a second call would list the filter twice.
    m_filters.push_back({ZR::ShaderManager::GetInstance()->GetProgram("FxaaFilter.fs", "FxaaFilter.vs"), Kind::Fxaa});
    m_quad.Upload(glm::vec2(0.0f), glm::vec2(1.0f));
}

void PostProcessFilters::UpdateFromConfig()
{
    for (Filter& filter : m_filters)
        if (filter.kind == Kind::Fxaa)
            filter.enabled = ConfigManager::GetBoolVariable("FXAA");
}

bool PostProcessFilters::IsAnyEnabled() const { return std::ranges::any_of(m_filters, &Filter::enabled); }

void PostProcessFilters::Apply()
{
    // The result replaces every pixel, whatever the scene left in the depth buffer.
    const ZR::ScopedDepthMask noDepthWrites(false);
    const ZR::ScopedCapability noDepthTest(GL_DEPTH_TEST, false);
    const ZR::ScopedCapability noBlending(GL_BLEND, false);
    for (const Filter& filter : m_filters)
    {
        if (!filter.enabled)
            continue;
        // The program must be current before its uniforms are set and the quad is drawn.
        filter.program->Use();
        if (filter.kind == Kind::Fxaa)
            PrepareFxaa(*filter.program, m_size);
        m_quad.Draw(filter.program);
    }
}
