#include "foundation/dvid/dvidgrabber.h"

#include "foundation/dvid/service/dvidimageservice.h"
#include "projectfileio/dbaccessor.h"
#include "projects/baseproject.h"
#include "projects/features/projectfeatureregistry.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstats/renderstats.h"

#include <vector>

namespace
{
/// Larger planes than this, on either side, are refused: they could not be a texture anyway.
constexpr int k_maxSide = 4096;

std::string ReadSetting(const ProjectIO::DBAccessor& database, const std::string& experiment, const char* name)
{
    return database.GetString(experiment + "::" + name);
}
const bool k_registered = ProjectFeatureRegistry::Register<DVIDGrabber>(
    "DVID slices", [](const ProjectServices&) -> ProjectFeatureRegistry::Feature { return DVIDGrabber::Create(); });
} // namespace

std::unique_ptr<DVIDGrabber> DVIDGrabber::Create() { return std::unique_ptr<DVIDGrabber>(new DVIDGrabber()); }

void DVIDGrabber::Attach(const ProjectServices& services) { m_project = &services.project; }

void DVIDGrabber::Update(const FeatureFrame& frame) { Update(frame.seconds); }

void DVIDGrabber::Draw(const ZR::Camera& camera) { Draw(camera, *m_project); }

void DVIDGrabber::Load(const ProjectIO::DBAccessor& database) { Open(database); }

DVIDGrabber::~DVIDGrabber()
{
    m_closing.request_stop();
    m_taskPool.Stop();
}

void DVIDGrabber::Open(const ProjectIO::DBAccessor& database)
{
    const std::string experiment = database.GetCurrentExperiment();
    DVIDConfig config{.server = ReadSetting(database, experiment, "dvid_server"),
                      .uuid = ReadSetting(database, experiment, "dvid_uuid"),
                      .dataName = ReadSetting(database, experiment, "dvid_datatypename")};
    // A project without settings must not show the server of the one before.
    m_taskPool.ClearQueue();
    m_service.reset();
    if (!config.server.empty() || !config.uuid.empty() || !config.dataName.empty())
        m_service = std::make_shared<const DVIDImageService>(std::move(config));
}

void DVIDGrabber::RequestSlice(const DVIDSlice& slice)
{
    if (slice.width <= 0 || slice.height <= 0 || !m_service)
        return;
    if (slice.width > k_maxSide || slice.height > k_maxSide)
    {
        QZWARNING("A DVID plane of %d x %d samples is too large", slice.width, slice.height);
        return;
    }

    m_taskPool.ClearQueue();
    m_taskPool.PushTask(
        [this, slice, service = m_service, stop = m_closing.get_token()](TaskManager::Continuation& deliver) {
            auto samples = std::make_shared<std::vector<uint8_t>>(size_t(slice.width) * size_t(slice.height));
            if (!service->RetrieveArbitraryImage(slice.width, slice.height, glm::ivec3(slice.centre),
                                                 glm::dvec3(slice.stepU), glm::dvec3(slice.stepV), *samples, stop))
                return;
            // Only the frame thread, in Update, runs this; the grabber is still there then.
            deliver = [this, slice, samples, service] {
                // A project opened meanwhile has another server, or none.
                if (service != m_service)
                    return;
                m_slice = slice;
                UpdateSliceMesh();
                UploadSliceImage(samples->data(), slice.width, slice.height);
            };
        });
}

void DVIDGrabber::MoveAlongNormal(int steps)
{
    DVIDSlice moved = m_slice;
    moved.centre += float(steps) * moved.normal;
    RequestSlice(moved);
}

void DVIDGrabber::Update(float) { m_taskPool.ProcessMainThreadTasks(); }

void DVIDGrabber::UpdateSliceMesh()
{
    const glm::vec3 halfU = float(m_slice.width) / 2 * m_slice.stepU;
    const glm::vec3 halfV = float(m_slice.height) / 2 * m_slice.stepV;
    m_corners = {m_slice.centre - halfU - halfV, m_slice.centre + halfU - halfV, m_slice.centre - halfU + halfV};
}

void DVIDGrabber::UploadSliceImage(const uint8_t* samples, int width, int height)
{
    if (!m_texture)
        m_texture = ZR::GLTexture::Create();

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture.Get());
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, samples);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    ZR::SetTextureSampling(GL_TEXTURE_2D, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void DVIDGrabber::Draw(const ZR::Camera& camera, const BaseProject& project)
{
    if (!m_isDirty || m_slice.width == 0 || !m_texture)
        return;
    if (!m_program)
        m_program = ZR::ShaderManager::GetInstance()->GetProgram("DvidSlice.fs", "DvidSlice.vs", "GeometryPlane.gs");
    if (!m_program || !m_program->IsLinked())
        return;

    const ZR::ScopedCapability twoSided(GL_CULL_FACE, false);
    const ZR::ScopedCapability opaque(GL_BLEND, false);
    const ZR::ScopedCapability srgb(GL_FRAMEBUFFER_SRGB, true);
    m_program->Use();
    m_program->u_WV.Set(camera.GetViewMatrix() * project.GetTransformation()->GetCorrectedTransform());
    m_program->u_P.Set(camera.GetProjectionMatrix());
    m_program->u_texture.Set(0);

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture.Get());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    {
        const ZR::ScopedAttribute position(m_program->a_pos.location, 3, GL_FLOAT, sizeof(glm::vec3), m_corners.data());
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_corners.size()));
    }
    ZR::RenderStats::Get().AddDrawCall();
    glBindTexture(GL_TEXTURE_2D, 0);
}
