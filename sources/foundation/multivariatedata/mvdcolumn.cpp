/*
 * Holds the columns of a table as two parallel vectors, keys and values, sorted by the bytes of
 * the keys so that a binary search finds a row. AddValue tests and parses a text, widens the
 * bounds and stores the value; a text that fails a number column's test becomes a marker instead.
 * A record holds the values without their keys, and reading rebuilds the keys from the positions.
 * The other steps rely on the two vectors having equal length and order.
 */
#include "foundation/multivariatedata/mvdcolumn.h"

#include "zrframework/zrserialisation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace MVD
{
namespace
{
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view WithoutSign(std::string_view text)
{
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    return text;
}

/// `from_chars` takes no plus sign.
template <class Number>
std::from_chars_result ParseNumber(std::string_view text, Number& number)
{
    // The plus stays in front of a minus, so that "+-5" fails instead of being read as -5.
    if (text.starts_with('+') && text.size() > 1 && text[1] != '-')
        text.remove_prefix(1);
    return std::from_chars(text.data(), text.data() + text.size(), number);
}

/// Parses a text that passed its number test.
template <class Number>
Number ParseChecked(std::string_view text, const char* outOfRange)
{
    Number number{};
    // The caller has already tested the form of the text, so a failure here means that the number
    // does not fit its type.
    if (ParseNumber(text, number).ec != std::errc())
        throw std::out_of_range(outOfRange);
    return number;
}

/// As `std::stoi`: leading white space skipped, trailing characters ignored.
int ParseLeadingInt(std::string_view text)
{
    text.remove_prefix(std::min(text.find_first_not_of(" \t\n\v\f\r"), text.size()));
    int number = 0;
    // "12abc" gives 12 and "3.9" gives 3, while "abc" has no digits to start with and throws.
    const auto [end, error] = ParseNumber(text, number);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("stoi argument out of range");
    if (error != std::errc())
        throw std::invalid_argument("invalid stoi argument");
    return number;
}

int TruncateToInt(float value)
{
    // Both limits are exact floats. The next float below -2147483648 is -2147483904, so the lowest
    // int still passes; 2147483648 is one more than the highest int and does not. The negated test
    // also catches NaN, and the marker for a missing value falls below the range and throws.
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        throw std::out_of_range("stoi argument out of range");
    return int(value);
}

std::string FormatFloat(float value)
{
    std::vector<char> text(32);
    // Six significant digits: 1234567 becomes "1.23457e+06". The longest results, such as
    // "-1.17549e-38", fit well within the buffer.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 6);
    return std::string(text.data(), result.ptr);
}
} // namespace

std::string RowKey(size_t row) { return std::to_string(row); }

std::vector<size_t> RowsInKeyOrder(size_t count)
{
    std::vector<size_t> rows;
    rows.reserve(count);
    // Row 0 is added apart, since its tenfold is 0 again and the walk below would never leave it.
    if (count > 0)
        rows.push_back(0);
    // From 1, each number is followed by its tenfold; past the last of its tens, by the successor of its prefix.
    for (size_t row = 1; rows.size() < count;)
    {
        rows.push_back(row);
        if (row * 10 < count)
        {
            row *= 10;
            continue;
        }
        // With a count of 12, the walk goes 1, 10, 11; 12 is too large, so 11 falls back to 1 and
        // moves on to 2, and then up to 9. The loop is entered only for a count of at least 2, so
        // falling back to 0 ends this loop.
        while (row % 10 == 9 || row + 1 >= count)
            row /= 10;
        ++row;
    }
    return rows;
}

bool IsIntegerText(std::string_view text)
{
    const std::string_view digits = WithoutSign(text);
    return !digits.empty() && std::ranges::all_of(digits, IsDigit);
}

bool IsDecimalText(std::string_view text)
{
    const std::string_view number = WithoutSign(text);
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    // Without a point, the whole part stands in for the fraction, so "5" passes and an empty text
    // or a lone sign fails. ".5" passes, "5." fails, and so do "1e5" and "1.2.3", whose remainders
    // hold more than digits.
    const std::string_view fraction = point == std::string_view::npos ? whole : number.substr(point + 1);
    return !fraction.empty() && std::ranges::all_of(whole, IsDigit) && std::ranges::all_of(fraction, IsDigit);
}

float Column::GetMax() const { return IsEmpty() ? 0 : m_max; }

float Column::GetMin() const { return IsEmpty() ? 0 : m_min; }

void Column::Clear()
{
    m_categories.clear();
    // The bounds start the wrong way round, so the first value included sets both.
    m_max = std::numeric_limits<float>::lowest();
    m_min = std::numeric_limits<float>::max();
}

void Column::Include(float value)
{
    m_max = std::max(m_max, value);
    m_min = std::min(m_min, value);
}

void Column::Serialise(ZRSerialisation::Serialiser& s)
{
    s(m_name);
    SerialiseValues(s);
    // The bounds and categories are read back as stored, not worked out again from the values.
    s(m_max, m_min, m_categories);
}

template <class Value, ColumnType Type>
const Value* TypedColumn<Value, Type>::Lookup(const std::string& key) const
{
    // The position among the keys is also the position among the values.
    const auto place = std::ranges::lower_bound(m_keys, key);
    return place == m_keys.end() || *place != key ? nullptr : &m_values[size_t(place - m_keys.begin())];
}

template <class Value, ColumnType Type>
const Value& TypedColumn<Value, Type>::Find(const std::string& key) const
{
    const Value* value = Lookup(key);
    if (!value)
        throw std::out_of_range("Value not found");
    return *value;
}

/// A key after all others, as an import adds them, costs constant time; any other shifts those after it.
template <class Value, ColumnType Type>
void TypedColumn<Value, Type>::Store(const std::string& key, Value value)
{
    const auto place = m_keys.empty() || m_keys.back() < key ? m_keys.end() : std::ranges::lower_bound(m_keys, key);
    // Taken before the insertion, which invalidates the iterator but not the index.
    const auto index = place - m_keys.begin();
    if (place != m_keys.end() && *place == key)
    {
        m_values[size_t(index)] = std::move(value);
        return;
    }
    m_keys.insert(place, key);
    m_values.insert(m_values.begin() + index, std::move(value));
}

/// Stored in key order; read back, the value at position n takes the key of row n.
template <class Value, ColumnType Type>
void TypedColumn<Value, Type>::SerialiseValues(ZRSerialisation::Serialiser& s)
{
    if (s.m_isWriting)
    {
        s(m_values);
        return;
    }
    std::vector<Value> stored;
    s(stored);
    m_keys.clear();
    m_values.clear();
    m_keys.reserve(stored.size());
    m_values.reserve(stored.size());
    // Filled in key order, so the vectors are sorted without a search. Of 11 values, position 2
    // gets the key "2", though before writing it belonged to row "10". Columns with equal keys are
    // renumbered alike, so their rows still match.
    for (const size_t row : RowsInKeyOrder(stored.size()))
    {
        m_keys.push_back(RowKey(row));
        m_values.push_back(std::move(stored[row]));
    }
}

// The member templates are defined in this file, so each kind of column needs its instantiation
// here for other files to link.
template class TypedColumn<float, ColumnType::Float>;
template class TypedColumn<int32_t, ColumnType::Int>;
template class TypedColumn<std::string, ColumnType::String>;

int FloatColumn::GetIntValue(const std::string& key) const { return TruncateToInt(Find(key)); }

void FloatColumn::AddValue(const std::string& key, std::string_view text)
{
    float value = k_missingFloat;
    if (IsDecimalText(text))
    {
        // If this throws, nothing has been stored and the bounds are unchanged.
        value = ParseChecked<float>(text, "stof argument out of range");
        Include(value);
    }
    Store(key, value);
}

std::optional<std::string> FloatColumn::FormatValue(const std::string& key) const
{
    const float* value = Lookup(key);
    return value ? std::optional(FormatFloat(*value)) : std::nullopt;
}

void FloatColumn::VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const
{
    // Missing values are not skipped: they are passed on as the marker.
    for (size_t i = 0; i < m_values.size(); ++i)
        visit(m_keys[i], m_values[i]);
}

int IntColumn::GetIntValue(const std::string& key) const { return Find(key); }

void IntColumn::AddValue(const std::string& key, std::string_view text)
{
    int32_t value = k_missingInt;
    if (IsIntegerText(text))
    {
        value = ParseChecked<int32_t>(text, "stoi argument out of range");
        // Floats hold whole numbers exactly only up to 16777216, so the bounds of larger ints may
        // be rounded: 16777217 becomes 16777216.
        Include(float(value));
    }
    Store(key, value);
}

std::optional<std::string> IntColumn::FormatValue(const std::string& key) const
{
    const int32_t* value = Lookup(key);
    return value ? std::optional(std::to_string(*value)) : std::nullopt;
}

void IntColumn::VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const
{
    for (size_t i = 0; i < m_values.size(); ++i)
        visit(m_keys[i], float(m_values[i]));
}

int StringColumn::GetIntValue(const std::string& key) const { return ParseLeadingInt(Find(key)); }

void StringColumn::AddValue(const std::string& key, std::string_view text)
{
    std::string value(text);
    // The text is copied into the map, so it can still be moved into the store below. After "a",
    // "b", "a" the counts are 1 and 0, and the bounds 0 and 1.
    const auto [category, isNew] = m_categories.try_emplace(value, 0);
    if (!isNew)
        ++category->second;
    Store(key, std::move(value));
    m_min = 0;
    m_max = float(m_categories.size() - 1);
}

std::optional<std::string> StringColumn::FormatValue(const std::string& key) const
{
    const std::string* value = Lookup(key);
    return value ? std::optional(*value) : std::nullopt;
}

float StringColumn::CategoryIndex(const std::string& text) const
{
    // The categories are sorted, so an index holds only until a new text comes before it: "b"
    // moves from 0 to 1 when "a" is added. Each call walks the map.
    return float(std::distance(m_categories.begin(), m_categories.find(text)));
}

void StringColumn::VisitPlotValues(const std::function<void(const std::string&, float)>& visit) const
{
    // Built once per visit, so that the values need no walk through the map each. The views point
    // into the categories, and the numbers agree with CategoryIndex.
    std::unordered_map<std::string_view, float> indices;
    for (const auto& [text, count] : m_categories)
        indices.emplace(text, float(indices.size()));
    for (size_t i = 0; i < m_values.size(); ++i)
    {
        const auto index = indices.find(m_values[i]);
        visit(m_keys[i], index == indices.end() ? float(indices.size()) : index->second);
    }
}
} // namespace MVD
