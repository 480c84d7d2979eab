#include "projects/geometrydoublebuffer.h"

#include "taskmanager/taskmanager.h"

#include <atomic>
#include <mutex>

struct GeometryDoubleBuffer::Job
{
    void Run(GeometryRenderer* renderer)
    {
        const std::lock_guard lock(mutex);
        if (!fill)
            return;

        renderer->Reset(false);
        fill(renderer);
        renderer->MarkPersistent();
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

GeometryDoubleBuffer::~GeometryDoubleBuffer()
{
    Stop();
}

void GeometryDoubleBuffer::BeginFrame()
{
    if (!m_job->isDone.exchange(false))
    {
        m_front->Reset(true);
        return;
    }

    std::swap(m_front, m_back);
    TaskManager::GetInstance().PushTask([job = m_job, back = m_back] { job->Run(back); });
}

void GeometryDoubleBuffer::Stop()
{
    const std::lock_guard lock(m_job->mutex);
    m_job->fill = nullptr;
}
