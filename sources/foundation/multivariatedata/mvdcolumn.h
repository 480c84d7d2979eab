#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ZRSerialisation
{
class Serialiser;
}

/// Multivariate data: tables of per-object measurements, one row per object and one column per quantity.
namespace MVD
{
/// Stored as the type code of a column's record.
enum class ColumnType : int32_t
{
    Float = 0,
    Int = 1,
    String = 2
};

/// The key of row n is the decimal text of n. Columns order their rows by the bytes of the keys, so "10" comes before
/// "2", and every walk over a column follows that order.
std::string RowKey(size_t row);
/// The rows 0 to count - 1 in the order of their keys.
std::vector<size_t> RowsInKeyOrder(size_t count);

/// What a number column stores for a text that is no valid number. Markers count toward neither bound.
constexpr float k_missingFloat = std::numeric_limits<float>::lowest();
constexpr int32_t k_missingInt = std::numeric_limits<int32_t>::min();

/// The number tests of the import: an optional sign and digits, with at most one point that digits must follow.
bool IsIntegerText(std::string_view text);
bool IsDecimalText(std::string_view text);

/// One column of a table: values under row keys, the bounds of the valid values and, for texts, the categories.
class Column
{
public:
    virtual ~Column() = default;

    std::string GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    virtual ColumnType GetType() const = 0;

    /// Throws `std::out_of_range` ("Value not found") for an absent key, and as `std::stoi` for a text that is no
    /// integer or one that does not fit.
    virtual int GetIntValue(const std::string& key) const = 0;
    /// Throws `std::out_of_range` for a number that its type cannot hold. Keys that come in key order are added in
    /// constant time.
    virtual void AddValue(const std::string& key, std::string_view text) = 0;

    /// 0 while the column holds no value.
    float GetMax() const;
    float GetMin() const;
    /// Every distinct text, with its number of occurrences minus one. Empty for number columns.
    const std::map<std::string, int32_t>& GetCategories() const { return m_categories; }

    /// Empties the values and categories and resets the bounds; the name stays.
    virtual void Clear();

    virtual size_t GetValueCount() const = 0;
    /// Makes room for that many values in all.
    virtual void Reserve(size_t count) = 0;
    /// The value under the key as a label shows it: a float in six significant digits, an int in decimal, a text as
    /// it stands. Nothing for an absent key.
    virtual std::optional<std::string> FormatValue(const std::string& key) const = 0;
    /// Calls `visit` with each key and the number that a plot places it at, in key order. A text is placed at its
    /// index among the categories.
    virtual void VisitPlotValues(const std::function<void(const std::string& key, float value)>& visit) const = 0;

    /// The column's record, with its values in key order. Reading numbers the rows anew from 0, in stored order.
    void Serialise(ZRSerialisation::Serialiser& s);

protected:
    virtual void SerialiseValues(ZRSerialisation::Serialiser& s) = 0;
    virtual bool IsEmpty() const = 0;
    void Include(float value);

    std::string m_name;
    float m_max = std::numeric_limits<float>::lowest();
    float m_min = std::numeric_limits<float>::max();
    std::map<std::string, int32_t> m_categories;
};

/// The storage that the three kinds of column share: the keys in their order, and the values in the same order.
template <class Value, ColumnType Type>
class TypedColumn : public Column
{
public:
    ColumnType GetType() const override { return Type; }
    void Clear() override
    {
        Column::Clear();
        m_keys.clear();
        m_values.clear();
    }
    size_t GetValueCount() const override { return m_values.size(); }
    void Reserve(size_t count) override
    {
        m_keys.reserve(count);
        m_values.reserve(count);
    }

protected:
    /// Null for an absent key.
    const Value* Lookup(const std::string& key) const;
    /// Throws `std::out_of_range` ("Value not found") for an absent key.
    const Value& Find(const std::string& key) const;
    void Store(const std::string& key, Value value);
    void SerialiseValues(ZRSerialisation::Serialiser& s) override;
    bool IsEmpty() const override { return m_values.empty(); }

    std::vector<std::string> m_keys;
    std::vector<Value> m_values;
};

class FloatColumn final : public TypedColumn<float, ColumnType::Float>
{
public:
    FloatColumn() = default;
    explicit FloatColumn(std::string name) { m_name = std::move(name); }

    int GetIntValue(const std::string& key) const override;
    void AddValue(const std::string& key, std::string_view text) override;
    std::optional<std::string> FormatValue(const std::string& key) const override;
    void VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const override;
};

class IntColumn final : public TypedColumn<int32_t, ColumnType::Int>
{
public:
    int GetIntValue(const std::string& key) const override;
    void AddValue(const std::string& key, std::string_view text) override;
    std::optional<std::string> FormatValue(const std::string& key) const override;
    void VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const override;
};

class StringColumn final : public TypedColumn<std::string, ColumnType::String>
{
public:
    int GetIntValue(const std::string& key) const override;
    void AddValue(const std::string& key, std::string_view text) override;
    std::optional<std::string> FormatValue(const std::string& key) const override;
    void VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const override;
    /// The index of the text among the categories, or their number if it is none.
    float CategoryIndex(const std::string& text) const;
};
} // namespace MVD
