#include "common/base64.h"

#include <gtest/gtest.h>

TEST(Base64, FollowsTheStandardsVectors)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {{"\xFB\xFF\0", 3}, "+/8A"}};
    for (const auto& [bytes, text] : vectors)
    {
        EXPECT_EQ(Base64Encode(bytes.data(), int(bytes.size())), text);
        EXPECT_EQ(Base64Decode(text), bytes);
    }
}

TEST(Base64, DecodingStopsAtWhatItCannotRead)
{
    EXPECT_EQ(Base64Decode("Zm9v YmFy"), "foo");
    EXPECT_EQ(Base64Decode("Zm9vY"), "foo");
    EXPECT_EQ(Base64Decode("Zg==Zg=="), "f");
}
