#pragma once

#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <glm/fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

/// Binary records: the fields in order, little-endian, with no tags or padding. One routine describes a record for
/// both directions, either as a member or as a free function in the record's namespace:
///
///     void Marker::Serialise(ZRSerialisation::Serialiser& s) { s(position, name, tags); }
///     void Serialise(ZRSerialisation::Serialiser& s, Marker& marker);
///
/// A transfer that cannot move all its bytes throws `std::runtime_error`, and so does a count that exceeds what is
/// left of the file; a negative one throws `std::length_error`. The value being read is then partly filled.
namespace ZRSerialisation
{
class Serialiser
{
public:
    enum Direction
    {
        Reading,
        Writing
    };

    Serialiser(ZR::FileHandle file, Direction direction)
        : m_file(std::move(file)), m_isWriting(direction == Writing), m_isReading(direction == Reading)
    {
    }

    /// Reads or writes each value in turn.
    template <class... Values>
    void operator()(Values&... values)
    {
        (Serialise(*this, values), ...);
    }

    void WriteByte(char value);
    void WriteByte(int8_t value);
    void WriteByte(uint8_t value);
    void WriteInt16(int16_t value);
    void WriteUInt16(uint16_t value);
    void WriteInt(int32_t value);
    void WriteUInt(uint32_t value);
    void WriteInt64(int64_t value);
    void WriteUInt64(uint64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    void WriteBool(bool value);
    void WriteString(const std::string& value);
    /// The size of a container, as a signed 32-bit integer.
    void WriteCount(size_t count);
    /// Raw bytes, with no length before them.
    void WriteBytes(const void* data, size_t size);

    void ReadByte(char& value);
    void ReadByte(int8_t& value);
    void ReadByte(uint8_t& value);
    void ReadInt16(int16_t& value);
    void ReadUInt16(uint16_t& value);
    void ReadInt(int32_t& value);
    void ReadUInt(uint32_t& value);
    void ReadInt64(int64_t& value);
    void ReadUInt64(uint64_t& value);
    void ReadFloat(float& value);
    void ReadDouble(double& value);
    void ReadBool(bool& value);
    void ReadString(std::string& value);
    /// The size of a container whose elements take at least `elementBytes` each.
    size_t ReadCount(size_t elementBytes = 1);
    void ReadBytes(void* data, size_t size);

    /// Throws unless that many elements are left to read. Call it before allocating for a size read from the file.
    void RequireRemaining(uint64_t count, size_t elementBytes = 1) const;

    ZR::FileHandle m_file;
    const bool m_isWriting;
    const bool m_isReading;
};

void Serialise(Serialiser& s, char& value);
void Serialise(Serialiser& s, int8_t& value);
void Serialise(Serialiser& s, uint8_t& value);
void Serialise(Serialiser& s, int16_t& value);
void Serialise(Serialiser& s, uint16_t& value);
void Serialise(Serialiser& s, int32_t& value);
void Serialise(Serialiser& s, uint32_t& value);
void Serialise(Serialiser& s, int64_t& value);
void Serialise(Serialiser& s, uint64_t& value);
void Serialise(Serialiser& s, float& value);
void Serialise(Serialiser& s, double& value);
void Serialise(Serialiser& s, bool& value);
void Serialise(Serialiser& s, std::string& value);
void Serialise(Serialiser& s, std::vector<bool>& values);

/// An embedded file: a 64-bit length and the bytes. Reading writes them over the start of the handle's file, or into
/// a new memory file if it has none; a length of 0 leaves the handle alone.
void Serialise(Serialiser& s, ZR::FileHandle& embedded);

template <class Record>
requires requires(Record& record, Serialiser& s) { record.Serialise(s); }
void Serialise(Serialiser& s, Record& record) { record.Serialise(s); }

/// An enumeration is stored as its underlying integer.
template <class Enum>
requires std::is_enum_v<Enum>
void Serialise(Serialiser& s, Enum& value)
{
    auto number = static_cast<std::underlying_type_t<Enum>>(value);
    s(number);
    if (s.m_isReading)
        value = static_cast<Enum>(number);
}

template <class T, size_t N>
void Serialise(Serialiser& s, T (&values)[N])
{
    for (T& value : values)
        s(value);
}

template <class T, size_t N>
void Serialise(Serialiser& s, std::array<T, N>& values)
{
    for (T& value : values)
        s(value);
}

template <class First, class Second>
void Serialise(Serialiser& s, std::pair<First, Second>& pair)
{
    s(pair.first, pair.second);
}

template <glm::length_t N, class T, glm::qualifier Q>
void Serialise(Serialiser& s, glm::vec<N, T, Q>& vector)
{
    for (glm::length_t i = 0; i < N; ++i)
        s(vector[i]);
}

template <glm::length_t Columns, glm::length_t Rows, class T, glm::qualifier Q>
void Serialise(Serialiser& s, glm::mat<Columns, Rows, T, Q>& matrix)
{
    for (glm::length_t i = 0; i < Columns; ++i)
        s(matrix[i]);
}

/// Reading fills the elements in place, so those already there keep the members that are not stored.
template <class T>
void Serialise(Serialiser& s, std::vector<T>& values)
{
    if (s.m_isWriting)
    {
        s.WriteCount(values.size());
        for (T& value : values)
            s(value);
        return;
    }

    // A record in memory can be far larger than in the file, so the vector only grows as elements really arrive.
    const size_t count = s.ReadCount(std::is_arithmetic_v<T> ? sizeof(T) : 1);
    if (count < values.size() || std::is_arithmetic_v<T>)
        values.resize(count);
    for (size_t i = 0; i < count; ++i)
    {
        T& value = i < values.size() ? values[i] : values.emplace_back();
        if constexpr (std::is_same_v<T, std::string>)
            s.ReadString(value);
        else
            s(value);
    }
}

/// Reading adds to the entries already there, replacing those with the same key.
template <class Key, class Value, class Compare>
void Serialise(Serialiser& s, std::map<Key, Value, Compare>& entries)
{
    if (s.m_isWriting)
    {
        s.WriteCount(entries.size());
        for (auto& [key, value] : entries)
            s(const_cast<Key&>(key), value);
        return;
    }

    int32_t count = 0;
    for (s.ReadInt(count); count > 0; --count)
    {
        Key key{};
        Value value{};
        s(key, value);
        entries.insert_or_assign(std::move(key), std::move(value));
    }
}

/// Writes at the file's position, which all copies of the handle share.
template <class T>
void Write(ZR::FileHandle file, const T& value)
{
    Serialiser(std::move(file), Serialiser::Writing)(const_cast<T&>(value));
}

template <class T>
void Read(ZR::FileHandle file, T& value)
{
    Serialiser(std::move(file), Serialiser::Reading)(value);
}

void Read(ZR::FileHandle file, std::string& value);
} // namespace ZRSerialisation
