// The multivariate table, its CSV import and its record in the project database.

#include "foundation/multivariatedata/mvdloader.h"

#include "projectfileio/dbaccessor.h"
#include "projectfileio/projectimplinterface.h"
#include "zrframework/zrassert.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"

#include <stdexcept>

namespace MVD
{
namespace
{
// The message in ParseCSV spells this number out, so the two must change together.
constexpr size_t k_minimumColumns = 3;

std::string_view TrimBlanks(std::string_view text)
{
    constexpr std::string_view k_blanks = " \t\n\v\f\r";
    // For a text of blanks the first cut leaves nothing; the second search then gives npos, which
    // plus 1 is 0, and the result is empty. The carriage return before a line feed goes the same
    // way as other blanks.
    text.remove_prefix(std::min(text.find_first_not_of(k_blanks), text.size()));
    return text.substr(0, text.find_last_not_of(k_blanks) + 1);
}

/// The line's fields, without the blanks around them, into `fields`.
void SplitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (size_t start = 0;;)
    {
        // Every comma separates, even between quotes. "a,,b" gives three fields, the second empty,
        // and a comma at the end adds an empty last one. The views point into the line, whose text
        // must outlive them.
        const size_t end = line.find(',', start);
        fields.push_back(TrimBlanks(line.substr(start, end - start)));
        if (end == std::string_view::npos)
            return;
        start = end + 1;
    }
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    SplitFields(line, fields);
    return fields;
}

/// The lines that hold anything. A blank line, and the empty one after a final line feed, are no rows.
std::vector<std::string_view> NonBlankLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t start = 0; start < text.size();)
    {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (!TrimBlanks(line).empty())
            lines.push_back(line);
        // After a last line without a line feed, this goes past the size and ends the loop.
        start = end + 1;
    }
    return lines;
}

/// A column for each field of the first row: a number makes a float column, anything else a text column.
Loader::Columns MakeColumns(const std::vector<std::string_view>& firstRow, const std::vector<std::string_view>& header)
{
    Loader::Columns columns;
    for (size_t i = 0; i < firstRow.size(); ++i)
    {
        std::shared_ptr<Column> column;
        // The first row alone decides the type. Later texts in a float column that are no number
        // become the missing marker, while an empty first cell makes a text column. A header
        // shorter than the row leaves the remaining columns unnamed; its surplus names are
        // ignored.
        if (IsDecimalText(firstRow[i]))
            column = std::make_shared<FloatColumn>();
        else
            column = std::make_shared<StringColumn>();
        if (i < header.size())
            column->SetName(std::string(header[i]));
        columns.push_back(std::move(column));
    }
    return columns;
}

struct ParsedTable
{
    Loader table;
    int32_t acceptedRows = 0;
};

/// Nothing if the file is refused. Throws `std::out_of_range` for a number that its column cannot hold.
std::optional<ParsedTable> ParseCSV(std::string_view text, bool hasHeader, const std::string& name)
{
    std::vector<std::string_view> lines = NonBlankLines(text);
    std::vector<std::string_view> header;
    // The header must go before the rows are numbered, so that row 0 is the first line of data.
    if (hasHeader && !lines.empty())
    {
        header = SplitFields(lines.front());
        lines.erase(lines.begin());
    }
    // Without data rows the file is not refused: the result is a table with no columns and a count
    // of 0.
    if (lines.empty())
        return ParsedTable{Loader(name, {})};

    const std::vector<std::string_view> firstRow = SplitFields(lines.front());
    if (firstRow.size() < k_minimumColumns)
    {
        NotificationMessage("CSV must contain at least 3 columns, delimited by commas.");
        return std::nullopt;
    }
    ParsedTable parsed{Loader(name, MakeColumns(firstRow, header))};
    const size_t columnCount = firstRow.size();
    std::vector<std::string> keys;
    std::vector<std::string_view> cells;
    keys.reserve(lines.size());
    cells.reserve(lines.size() * columnCount);
    std::vector<std::string_view> fields;
    // In the order that the columns keep, so that each row goes to their ends.
    for (const size_t row : RowsInKeyOrder(lines.size()))
    {
        SplitFields(lines[row], fields);
        // A line with too many fields is dropped but keeps its number: if row 1 of three is too
        // long, the keys are "0" and "2" and the accepted count is 2.
        if (fields.size() > columnCount)
            continue;
        // A short line gives its missing fields the missing value, so that every column keeps the same rows.
        fields.resize(columnCount);
        keys.push_back(RowKey(row));
        // The cells are still views into the text; AddRows copies them into the columns.
        cells.insert(cells.end(), fields.begin(), fields.end());
    }
    parsed.table.AddRows(keys, cells);
    parsed.acceptedRows = int32_t(keys.size());
    return parsed;
}

std::shared_ptr<Column> MakeColumn(ColumnType type)
{
    switch (type)
    {
    case ColumnType::Float:
        return std::make_shared<FloatColumn>();
    case ColumnType::Int:
        return std::make_shared<IntColumn>();
    // Any other type code gives a text column, and Loader::Serialise then corrects its list of
    // types.
    default:
        return std::make_shared<StringColumn>();
    }
}
} // namespace

Loader::Loader(std::string name, Columns columns) : m_columns(std::move(columns)), m_name(std::move(name))
{
    // The types repeat what the columns know, because the record lists them ahead of the columns,
    // and reading needs them to create the right kinds.
    for (const std::shared_ptr<Column>& column : m_columns)
        m_columnTypes.push_back(column->GetType());
}

void Loader::AddRow(const std::string& key, const std::vector<std::string>& texts)
{
    // Surplus texts are ignored, and with too few the last columns get no value under this key.
    for (size_t i = 0; i < texts.size() && i < m_columns.size(); ++i)
        m_columns[i]->AddValue(key, texts[i]);
    m_isModified = true;
}

void Loader::AddRows(const std::vector<std::string>& keys, std::span<const std::string_view> texts)
{
    const size_t columnCount = m_columns.size();
    // The texts lie row by row: with 3 columns, the cell of row 2 in column 1 is at 2 * 3 + 1 = 7.
    QZASSERT(texts.size() == keys.size() * columnCount);
    // A column at a time, so that each column's values lie together in memory.
    for (size_t column = 0; column < columnCount; ++column)
    {
        // AddValue may throw partway and leave the earlier columns longer than the later ones. The
        // import then drops the whole table.
        m_columns[column]->Reserve(m_columns[column]->GetValueCount() + keys.size());
        for (size_t row = 0; row < keys.size(); ++row)
            m_columns[column]->AddValue(keys[row], texts[row * columnCount + column]);
    }
    m_isModified = true;
}

void Loader::Serialise(ZRSerialisation::Serialiser& s)
{
    auto columnCount = int32_t(m_columns.size());
    s(columnCount, m_name, m_columnTypes);
    if (s.m_isWriting)
    {
        for (const std::shared_ptr<Column>& column : m_columns)
            column->Serialise(s);
        return;
    }
    // A negative count becomes a huge size here, so it is refused as well. The present columns are
    // cleared only after this test.
    if (size_t(columnCount) != m_columnTypes.size())
        throw std::runtime_error("The multivariate table's type list does not match its column count.");
    m_columns.clear();
    for (const ColumnType type : m_columnTypes)
    {
        std::shared_ptr<Column> column = MakeColumn(type);
        column->Serialise(s);
        m_columns.push_back(std::move(column));
    }
    // Puts the type actually created in place of a code that MakeColumn did not know, so that
    // writing the table again gives a list that matches its columns.
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columnTypes[i] = m_columns[i]->GetType();
}

bool Loader::IngestFromCSV(ProjectIO::DBAccessor& db, const std::string& path, bool hasHeader)
{
    const ZR::FileHandle file = ZR::FileSystem::OpenFile(path);
    std::string text;
    if (!file.Valid() || !file.ReadAll(text))
    {
        QZWARNING("Path provided to MVD::Loader::IngestFromCSV could not be used to open file.");
        return false;
    }
    // The file name without folder and extension names the table: "data/cells.csv" is stored as
    // "cells", and another file called "cells.csv" gets the same key.
    const std::string name = fs::path(path).stem().string();
    std::optional<ParsedTable> parsed;
    try
    {
        parsed = ParseCSV(text, hasHeader, name);
    }
    catch (const std::exception& error)
    {
        QZERROR("The multivariate table %s was not imported: %s", path.c_str(), error.what());
        return false;
    }
    // ParseCSV has already told the user why, so nothing more is logged.
    if (!parsed)
        return false;

    ProjectIO::DBBatch batch;
    batch.PutRecord(db.ScopedKey(k_tableKey + name), parsed->table);
    // Unlike the table's key, those of the count and the name do not contain the table's name, so
    // within one scope each import uses the same two.
    batch.PutRecord(db.ScopedKey(k_countKey), parsed->acceptedRows);
    batch.PutRecord(db.ScopedKey(k_nameKey), name);
    if (!db.Write(batch))
    {
        QZERROR("The multivariate table %s could not be stored.", path.c_str());
        return false;
    }
    return true;
}
} // namespace MVD

namespace ProjectIO
{
bool DBAccessor::PutMultivariateData(const std::string& key, const MVD::Loader& table) { return PutRecord(key, table); }

MVD::Loader DBAccessor::GetMultivariateData(const std::string& key, const MVD::Loader& fallback) const
{
    return GetRecord(key, fallback);
}

MVD::Loader DBAccessor::LoadMultivariateData(const std::string& name) const
{
    // Builds the key in the same way as IngestFromCSV, so the name must be the file's stem. The
    // fallback is an empty table.
    return GetMultivariateData(ScopedKey(MVD::k_tableKey + name), {});
}

glm::ivec4 DBAccessor::GetIVec4(const std::string& key, const glm::ivec4& fallback) const
{
    return GetRecord(key, fallback);
}

bool Project::ImportMultivariateDataCSV(const std::string& experiment, const std::string& path)
{
    return m_impl->ImportMultivariateDataCSV(experiment, path);
}
} // namespace ProjectIO

bool ProjectMeta::ImportMultivariateDataCSV(const std::string& experiment, const std::string& path)
{
    // The import runs only if the experiment could be entered. The first line that is not blank is
    // always taken as the header, so a file without one loses its first row to the column names.
    return EnterExperiment(experiment) && MVD::Loader::IngestFromCSV(m_db, path, true);
}
