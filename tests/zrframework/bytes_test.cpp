/*
 * Pins down the byte-level helpers: serialisation, bounds checks, hashing, scrambling, text
 * conversion and wildcards. Expected results are mostly spelled out as literal bytes, so a change
 * to a stored format fails here even if writing and reading still agree with each other. Stored
 * and Loaded do the serialisation in memory, without touching the disk.
 */
#include "zrframework/sha256.h"
#include "zrframework/zrbounds.h"
#include "zrframework/zrscramble.h"
#include "zrframework/zrserialisation.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrwildcard.h"

#include <glm/glm.hpp>
#include <gmock/gmock.h>

using namespace testing;
using namespace std::string_literals;
using ZR::FileHandle;

namespace
{
// Returns a copy of the bytes, because the view must not outlive the local file behind it.
template <class T>
std::string Stored(const T& value)
{
    const FileHandle file = FileHandle::CreateInMemory();
    ZRSerialisation::Write(file, value);
    return std::string(file.GetView());
}

// Reads into the given value rather than a fresh one, so a test can see what happens to existing
// content.
template <class T>
T Loaded(std::string_view bytes, T value = {})
{
    ZRSerialisation::Read(FileHandle::ViewOf(bytes), value);
    return value;
}

struct Record
{
    // Serves both writing and reading; the order of the arguments is the order of the bytes.
    void Serialise(ZRSerialisation::Serialiser& s) { s(transform, names, weights, attachment, last); }

    glm::mat4 transform{1};
    std::vector<std::string> names;
    std::map<std::string, std::pair<double, bool>> weights;
    FileHandle attachment = FileHandle::CreateInMemory();
    uint16_t last[2] = {};
};

TEST(Serialisation, StoresPlainLittleEndianFields)
{
    // The s suffix keeps the zero bytes; a plain literal would end at the first.
    EXPECT_EQ(Stored(1.0f), "\0\0\x80\x3F"s);
    EXPECT_EQ(Stored("abc"s), "\3\0\0\0abc"s);
    EXPECT_EQ(Stored(glm::ivec2(1, -2)), "\1\0\0\0\xFE\xFF\xFF\xFF"s);
    EXPECT_EQ(Stored(std::map<int, uint8_t>{{2, 20}, {1, 10}}), "\2\0\0\0\1\0\0\0\x0A\2\0\0\0\x14"s);
    EXPECT_EQ(Stored(FileHandle::CopyOf("xy")), "\2\0\0\0\0\0\0\0xy"s);
    // One entry is read, key 1 with value 7. It replaces the old value, and key 2 stays: reading
    // merges into a map.
    EXPECT_THAT(Loaded("\1\0\0\0\1\7"s, std::map<char, char>{{1, 1}, {2, 2}}), ElementsAre(Pair(1, 7), Pair(2, 2)));
}

TEST(Serialisation, RoundTripsARecordAndRefusesEveryTruncation)
{
    const Record record{glm::mat4(3), {"soma", ""}, {{"a", {0.5, true}}}, FileHandle::CopyOf("image"), {7, 8}};
    const std::string bytes = Stored(record);
    // The matrix has 16 floats. The names take 4 for the count, 8 for "soma" and 4 for the other's
    // length; the weights 4 + 5 + 8 + 1; the attachment an 8-byte length and 5 bytes. The array
    // has no count.
    ASSERT_EQ(bytes.size(), 64u + 16 + 18 + 13 + 4);
    EXPECT_EQ(Stored(Loaded<Record>(bytes)), bytes);
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_THROW(Loaded<Record>(bytes.substr(0, length)), std::runtime_error) << length;
}

TEST(Serialisation, NamesTheFailureAndTrustsNoCount)
{
    const auto failsWith = [](const std::string& what) {
        return ThrowsMessage<std::runtime_error>(StrEq("IO Error. Failed on " + what));
    };
    EXPECT_THAT([] { Loaded<int>("abc"); }, failsWith("ReadInt in ZRSerialisation line 191"));
    EXPECT_THAT([] { Loaded<std::string>("\xFF\xFF\xFF\x7F"); }, failsWith("ReadByte in ZRSerialisation line 183"));
    EXPECT_THAT([] { ZRSerialisation::Write(FileHandle::CopyOf("abc"), 1); },
                failsWith("WriteInt in ZRSerialisation line 78"));
    EXPECT_THROW(Loaded<std::vector<Record>>("\xFF\xFF\xFF\x7F"), std::runtime_error);
    // A length_error is not a runtime_error, so a handler for the other failures here does not
    // catch this one.
    EXPECT_THROW(Loaded<std::vector<int>>("\xFF\xFF\xFF\xFF"), std::length_error);
    EXPECT_THROW(Loaded<FileHandle>(std::string(9, '\xFF')), std::runtime_error);
}

TEST(Bounds, SurviveOverflow)
{
    EXPECT_TRUE(ZR::CountFits(3, 4, 12));
    EXPECT_FALSE(ZR::CountFits(-1, 1, UINT64_MAX));
    // The product is 2 to the power of 64, which wraps to 0 and would seem to fit. Likewise, 2 +
    // UINT64_MAX below wraps to 1.
    EXPECT_FALSE(ZR::CountFits(1ull << 62, 4, 12));
    EXPECT_FALSE(ZR::RangeFits(2, UINT64_MAX, 12));

    ZR::ByteReader reader("\2\0ab", 4);
    // Two items of two bytes need 4, but only 2 remain after the count. A copy is read, so the
    // original stays at the start.
    EXPECT_THROW(ZR::ByteReader(reader).ReadCount<uint16_t>(2), std::runtime_error);
    EXPECT_EQ(reader.ReadCount<uint16_t>(1), 2u);
    EXPECT_THROW(reader.Read<uint32_t>(), std::runtime_error);
    // The failed read did not move the position.
    EXPECT_EQ(reader.Read<char>(), 'a');
}

TEST(Sha256, GivesThePublishedDigests)
{
    const char* abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(sha256("abc"), abc);
    EXPECT_EQ(sha256(std::string(1000000, 'a')), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");

    const FileHandle file = FileHandle::CopyOf("abcdef");
    file.Seek(5);
    EXPECT_EQ(sha256(file, 3), abc);
    EXPECT_EQ(file.Tell(), 5u);
}

TEST(Scramble, KeepsTheKeystreamThatStoredFilesRelyOn)
{
    // From the state (1, 2), xorshift128+ with shifts 23, 17 and 26 gives 0x800045 and then 0x2000104.
    std::string bytes(11, '\0');
    // Zero bytes show the keystream itself, lowest byte first. Eleven bytes take one whole 64-bit
    // value and three bytes of the next.
    ZR::Scramble(bytes.data(), bytes.size(), 1, 2);
    EXPECT_EQ(bytes, "\x45\0\x80\0\0\0\0\0\4\1\0"s);
}

TEST(Strings, ConvertUtf8AndRefuseMalformedText)
{
    EXPECT_EQ(ToWideString("é€🔬"), L"é€🔬");
    EXPECT_EQ(WideToUtf8(L"€\0x"s), "\xE2\x82\xAC\0x"s);
    EXPECT_EQ(ToNarrowString(L"a\0x"s), "a");
    // In order: a sequence cut short, a lone continuation byte, a lead byte followed by a plain
    // letter, and 0x110000, just above the last code point.
    for (const char* malformed : {"\xC3", "\x80", "\xC3x", "\xF4\x90\x80\x80"})
    {
        EXPECT_EQ(ToWideString(malformed), L"");
        EXPECT_THROW(Utf8ToWide(malformed), std::range_error);
    }
    // 0x9E has no Latin-1 counterpart and passes through unchanged.
    EXPECT_EQ(Cp437ToLatin1("\x81x\x9E\x14"), "\xFCx\x9E\xB6");
    EXPECT_EQ(Latin1ToCp437("\xFCx\x9E\xB6"), "\x81x\x9E\x14");
    EXPECT_EQ(JoinUrlPath("x/", ""s, "y"), "x///y/");
}

TEST(Wildcards, MatchWholeTextsAndCaptureAStar)
{
    const std::tuple<const char*, const char*, bool, bool> cases[] = {
        {"", "*", true, true},
        {"", "?", false, false},
        {"abc", "a?c", true, false},
        {"abc", "ab", false, false},
        {"ABC", "abc", false, false},
        {"img_0042.tif", "img_*.tif", true, true},
        {"img_42a.tif", "img_*.tif", true, false},
    };
    for (const auto& [text, pattern, anyStar, digitStar] : cases)
    {
        EXPECT_EQ(WildCmp(text, pattern), anyStar) << text << ' ' << pattern;
        EXPECT_EQ(WildDigit(text, pattern), digitStar) << text << ' ' << pattern;
    }

    const char* begin = nullptr;
    const char* end = nullptr;
    // Index 1 means the second star. The first takes as little as it can, "1", which leaves
    // "2_z03"; a greedy one would leave "03".
    ASSERT_TRUE(WildCmp("t1_z2_z03.tif", "t*_z*.tif", 1, begin, end));
    EXPECT_EQ(std::string(begin, end), "2_z03");
}
} // namespace
