// The imports and exports of traces and onion series that a project offers without being open in the scene.

#include "foundation/pointtracemanager/storage/onionstorage.h"
#include "foundation/pointtracemanager/storage/tracestorage.h"
#include "projectfileio/projectimplinterface.h"

// A result of 0 can mean that the experiment could not be entered, not just that it holds no
// points.
int ProjectMeta::GetNumberOfTraces(const std::string& experiment)
{
    return EnterExperiment(experiment) ? TraceStorage::CountStoredPoints(m_db) : 0;
}

bool ProjectMeta::ExportTraceJSON(const std::string& experiment, const std::string& path)
{
    // Entering the experiment has to come first, because the storage functions build their keys
    // from the scope of `m_db`. The `&&` keeps the load and the file from being touched if that
    // fails. Loading can write to the project, since it moves older records to their present keys,
    // and it throws on a damaged record.
    return EnterExperiment(experiment) &&
           TraceStorage::ExportJSON(TraceStorage::Load(m_db), path, GetCoordinateFrame());
}

bool ProjectMeta::ExportTraceCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && TraceStorage::ExportCSV(TraceStorage::Load(m_db), path, GetCoordinateFrame());
}

bool ProjectMeta::ImportTraceJSON(const std::string& experiment, const std::string& path)
{
    // The storage reads the whole file before it replaces anything, so a file that cannot be read
    // leaves the stored traces as they were.
    return EnterExperiment(experiment) && TraceStorage::ImportJSON(m_db, path, GetCoordinateFrame());
}

bool ProjectMeta::ImportTraceCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && TraceStorage::ImportCSV(m_db, path, GetCoordinateFrame());
}

bool ProjectMeta::ExportOnionSeriesCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && OnionStorage::ExportCSV(OnionStorage::Load(m_db), path, GetCoordinateFrame());
}

bool ProjectMeta::ImportOnionSeriesCSV(const std::string& experiment, const std::string& path)
{
    // As with the traces, the imported series take the place of the stored ones and are not merged
    // with them.
    return EnterExperiment(experiment) && OnionStorage::ImportCSV(m_db, path, GetCoordinateFrame());
}

namespace ProjectIO
{
// `Project` only forwards to `m_impl`, so entering the experiment and all failure results come
// from the `ProjectMeta` methods above.
int Project::GetNumberOfTraces(const std::string& experiment) { return m_impl->GetNumberOfTraces(experiment); }

bool Project::ExportTraceJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportTraceJSON(experiment, path);
}

bool Project::ExportTraceCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportTraceCSV(experiment, path);
}

bool Project::ImportTraceJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportTraceJSON(experiment, path);
}

bool Project::ImportTraceCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportTraceCSV(experiment, path);
}

bool Project::ExportOnionSeriesCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportOnionSeriesCSV(experiment, path);
}

bool Project::ImportOnionSeriesCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportOnionSeriesCSV(experiment, path);
}
} // namespace ProjectIO
