/*
 * Moves scalars, strings, flags and embedded files between memory and a file handle, and turns a
 * failed transfer into an exception. The macro generates a write, a read and a direction-choosing
 * function for each scalar type, and the composite forms are built on those. A length read from
 * the file is compared with the bytes left before memory is allocated for it.
 */
#include "zrframework/zrserialisation.h"

#include "zrframework/zrbounds.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"

#include <limits>
#include <stdexcept>

namespace ZRSerialisation
{
namespace
{
// The line in a message is a fixed code for the transfer that failed, not a place in this file.
constexpr int k_writeBytesLine = 70;
constexpr int k_stringLengthLine = 152;
constexpr int k_readBytesLine = 159;
constexpr int k_readCharacterLine = 183;

void Check(bool transferred, const char* primitive, int line)
{
    if (!transferred)
        throw std::runtime_error(std::string("IO Error. Failed on ") + primitive + " in ZRSerialisation line " +
                                 std::to_string(line));
}

template <class T>
bool ReadScalar(const ZR::FileHandle& file, T& value)
{
    if constexpr (std::is_same_v<T, bool>)
        return file.ReadBool(value);
    else
        return file.ReadValue(value);
}

// Without the test, a count of -1 would convert to the largest possible size_t.
size_t ToSize(int32_t count)
{
    if (count < 0)
        throw std::length_error("IO Error. Negative count in ZRSerialisation");
    return static_cast<size_t>(count);
}
} // namespace

#define ZR_DEFINE_PRIMITIVE(Type, Name, writeLine, readLine)                                                           \
    void Serialiser::Write##Name(Type value) { Check(m_file.WriteValue(value), "Write" #Name, writeLine); }            \
    void Serialiser::Read##Name(Type& value) { Check(ReadScalar(m_file, value), "Read" #Name, readLine); }             \
    void Serialise(Serialiser& s, Type& value) { s.m_isReading ? s.Read##Name(value) : s.Write##Name(value); }

// In C++ char, int8_t and uint8_t are three distinct types, so each needs its own overload. The
// two numbers are the codes that a failed write and a failed read report.
ZR_DEFINE_PRIMITIVE(char, Byte, 70, 183)
ZR_DEFINE_PRIMITIVE(int8_t, Byte, 62, 167)
ZR_DEFINE_PRIMITIVE(uint8_t, Byte, 54, 175)
ZR_DEFINE_PRIMITIVE(int16_t, Int16, 94, 207)
ZR_DEFINE_PRIMITIVE(uint16_t, UInt16, 102, 215)
ZR_DEFINE_PRIMITIVE(int32_t, Int, 78, 191)
ZR_DEFINE_PRIMITIVE(uint32_t, UInt, 86, 199)
ZR_DEFINE_PRIMITIVE(int64_t, Int64, 110, 223)
ZR_DEFINE_PRIMITIVE(uint64_t, UInt64, 118, 231)
ZR_DEFINE_PRIMITIVE(float, Float, 126, 239)
ZR_DEFINE_PRIMITIVE(double, Double, 134, 247)
ZR_DEFINE_PRIMITIVE(bool, Bool, 142, 255)

#undef ZR_DEFINE_PRIMITIVE

void Serialiser::WriteCount(size_t count)
{
    if (count > std::numeric_limits<int32_t>::max())
        throw std::length_error("IO Error. Count too large for ZRSerialisation");
    WriteInt(static_cast<int32_t>(count));
}

size_t Serialiser::ReadCount(size_t elementBytes)
{
    int32_t count = 0;
    ReadInt(count);
    // Three elements of four bytes need 12 bytes, so with 10 left this throws before the caller
    // allocates anything.
    RequireRemaining(ToSize(count), elementBytes);
    return ToSize(count);
}

void Serialiser::RequireRemaining(uint64_t count, size_t elementBytes) const
{
    Check(ZR::CountFits(count, elementBytes, m_file.GetRemaining()), "Read", k_readBytesLine);
}

void Serialiser::WriteBytes(const void* data, size_t size)
{
    // An empty transfer succeeds without touching the file, so the data pointer may then be null.
    Check(size == 0 || m_file.Write(static_cast<const char*>(data), size), "WriteByte", k_writeBytesLine);
}

void Serialiser::ReadBytes(void* data, size_t size)
{
    Check(size == 0 || m_file.Read(static_cast<char*>(data), size), "Read", k_readBytesLine);
}

void Serialiser::WriteString(const std::string& value)
{
    WriteCount(value.size());
    WriteBytes(value.data(), value.size());
}

void Serialiser::ReadString(std::string& value)
{
    int32_t length = 0;
    Check(m_file.ReadInt(length), "ReadInt", k_stringLengthLine);
    RequireRemaining(ToSize(length));
    value.resize(ToSize(length));
    ReadBytes(value.data(), value.size());
}

void Serialise(Serialiser& s, std::string& value) { s.m_isReading ? s.ReadString(value) : s.WriteString(value); }

void Serialise(Serialiser& s, std::vector<bool>& values)
{
    // A vector<bool> packs its flags and can't give a bool& to one, so they travel as a byte each:
    // three flags take a four-byte count and three bytes.
    std::vector<uint8_t> bytes(values.begin(), values.end());
    s(bytes);
    if (s.m_isReading)
        values.assign(bytes.begin(), bytes.end());
}

void Serialise(Serialiser& s, ZR::FileHandle& embedded)
{
    // When writing, this size goes out; when reading, the stored length replaces it.
    uint64_t length = embedded.GetSize();
    s(length);
    if (length == 0)
        return;

    embedded.Seek(0);
    if (s.m_isWriting)
    {
        Check(ZR::CopyBytes(embedded, s.m_file, length), "WriteByte", k_writeBytesLine);
        return;
    }

    // A length beyond the end of the file throws here, before a memory file is created or a byte
    // of the embedded one is overwritten.
    s.RequireRemaining(length);
    if (!embedded.Valid())
        embedded = ZR::FileHandle::CreateInMemory();
    Check(ZR::CopyBytes(s.m_file, embedded, length), "Read", k_readBytesLine);
}

void Read(ZR::FileHandle file, std::string& value)
{
    Serialiser s(std::move(file), Serialiser::Reading);
    int32_t length = 0;
    s.ReadInt(length);
    // Has its own check, not ReadString, because a text cut short reports a different primitive
    // and code here.
    Check(ZR::CountFits(ToSize(length), 1, s.m_file.GetRemaining()), "ReadByte", k_readCharacterLine);
    value.resize(ToSize(length));
    s.ReadBytes(value.data(), value.size());
}
} // namespace ZRSerialisation
