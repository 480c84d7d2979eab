#pragma once

#include "foundation/multivariatedata/mvdcolumn.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace ProjectIO
{
class DBAccessor;
}

namespace MVD
{
/// A table of columns under a name. A copy shares the column objects, so a value added through one copy is seen
/// through all of them.
class Loader
{
public:
    using Columns = std::vector<std::shared_ptr<Column>>;

    Loader() = default;
    Loader(std::string name, Columns columns);

    /// Column i receives text i under the key. The list holds at most one text per column.
    void AddRow(const std::string& key, const std::vector<std::string>& texts);
    /// Row r has key r and the texts from r times the number of columns on, one for each column. Keys that come in
    /// key order are added in constant time.
    void AddRows(const std::vector<std::string>& keys, std::span<const std::string_view> texts);

    const Columns& GetColumns() const { return m_columns; }
    const std::vector<ColumnType>& GetColumnTypes() const { return m_columnTypes; }
    const std::string& GetName() const { return m_name; }
    bool IsModified() const { return m_isModified; }
    void SetModified(bool isModified) { m_isModified = isModified; }

    /// Imports a CSV file into the current experiment of the database as its multivariate table, under the file's
    /// stem. The whole file is parsed first, and then the table, its row count and its name are written at once:
    /// false, with the reason logged, leaves the database as it was.
    static bool IngestFromCSV(ProjectIO::DBAccessor& db, const std::string& path, bool hasHeader);

    /// The table's record, as the project database holds it.
    void Serialise(ZRSerialisation::Serialiser& s);

private:
    Columns m_columns;
    std::vector<ColumnType> m_columnTypes;
    std::string m_name;
    bool m_isModified = false;
};

/// The project keys of multivariate data, below the experiment's prefix.
inline constexpr const char* k_tableKey = "multivariateData::";
inline constexpr const char* k_nameKey = "mvdName";
inline constexpr const char* k_countKey = "mvdCount";
inline constexpr const char* k_axisIndexKey = "mvdAxisIndex";
} // namespace MVD
