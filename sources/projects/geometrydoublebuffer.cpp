#include "projects/geometrydoublebuffer.h"

#include "taskmanager/taskmanager.h"

#include <atomic>
#include <mutex>

namespace
{
/// Room for a frame that adds a little more than the last one did.
GeometryRenderer::ListSizes WithMargin(GeometryRenderer::ListSizes additions)
{
    constexpr size_t k_marginDivisor = 4;
    for (size_t& count : additions)
        count += count / k_marginDivisor;
    return additions;
}
} // namespace

struct GeometryDoubleBuffer::Job
{
    /// Leaves room for what the frame thread will add while `renderer` is the front, so that a large fill is never
    /// copied to a larger allocation there.
    void Run(GeometryRenderer* renderer, const GeometryRenderer::ListSizes& frameAdditions)
    {
        const std::lock_guard lock(mutex);
        if (!fill)
            return;

        renderer->Reset(false);
        fill(renderer);
        renderer->MarkPersistent();
        renderer->Reserve(WithMargin(frameAdditions));
        isDone = true;
    }

    std::mutex mutex;
    Fill fill; ///< Empty once stopped.
    std::atomic<bool> isDone = true;
};

GeometryDoubleBuffer::GeometryDoubleBuffer(Fill fill)
    : m_first(GeometryRenderer::k_maxCutPlanes),
      m_second(GeometryRenderer::k_maxCutPlanes),
      m_job(std::make_shared<Job>())
{
    m_job->fill = std::move(fill);
    m_first.CreatePrograms();
    m_second.CreatePrograms();
}

GeometryDoubleBuffer::~GeometryDoubleBuffer() { Stop(); }

void GeometryDoubleBuffer::BeginFrame()
{
    if (!m_job->isDone.exchange(false))
    {
        m_front->Reset(true);
        return;
    }

    const GeometryRenderer::ListSizes frameAdditions = m_front->GetAdditions();
    std::swap(m_front, m_back);
    TaskManager::GetInstance().PushTask(
        [job = m_job, back = m_back, frameAdditions] { job->Run(back, frameAdditions); });
}

void GeometryDoubleBuffer::Stop()
{
    const std::lock_guard lock(m_job->mutex);
    m_job->fill = nullptr;
}
