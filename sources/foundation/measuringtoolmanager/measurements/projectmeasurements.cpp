// The imports and exports of measurements that a project offers without being open in the scene.

#include "foundation/measuringtoolmanager/measurements/measurementfiles.h"
#include "projectfileio/projectimplinterface.h"

// The chain of && fixes the order: records are loaded only after EnterExperiment has returned
// true. Both loads finish before WriteJSON is called, so a damaged record throws before any
// writing starts.
bool ProjectMeta::ExportMeasurementJSON(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) &&
           Measurements::WriteJSON(path, GetCoordinateFrame(), Measurements::LoadLengths(m_db).lengths,
                                   Measurements::LoadAngles(m_db));
}

// Passes lengths only, so the angles of the experiment are neither read nor written here.
bool ProjectMeta::ExportMeasurementCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) &&
           Measurements::WriteCSV(path, GetCoordinateFrame(), Measurements::LoadLengths(m_db).lengths);
}

// Here m_db is the target: ImportJSON gets the database itself rather than loaded lists, and is
// not reached if the experiment cannot be entered.
bool ProjectMeta::ImportMeasurementJSON(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && Measurements::ImportJSON(m_db, path, GetCoordinateFrame());
}

// Takes no coordinate frame, unlike the JSON import, so ImportCSV has only the file and the
// database to work from.
bool ProjectMeta::ImportMeasurementCSV(const std::string& experiment, const std::string& path)
{
    return EnterExperiment(experiment) && Measurements::ImportCSV(m_db, path);
}

namespace ProjectIO
{
bool Project::ExportMeasurementJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportMeasurementJSON(experiment, path);
}

bool Project::ExportMeasurementCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ExportMeasurementCSV(experiment, path);
}

bool Project::ImportMeasurementJSON(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportMeasurementJSON(experiment, path);
}

bool Project::ImportMeasurementCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportMeasurementCSV(experiment, path);
}
} // namespace ProjectIO
