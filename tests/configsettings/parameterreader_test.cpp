/*
 * Checks how text becomes numbers, flags, vectors, quaternions and matrices, and how such values
 * are written back as text.
 */
#include "support/base/logcapture.h"
#include "support/base/noassertions.h"
#include "zrframework/zrparameterreader.h"

#include <gtest/gtest.h>

using ZR::ParameterReader;
using ZR::ParameterToString;

TEST(ParameterReader, ReadsTheNumberThatATextStartsWith)
{
    // Reading stops at the first character that cannot continue the number, so "1,5" gives 1, and
    // "--1", where no number starts, gives 0. Hexadecimal works too: 0x1.8 is 1.5, and p1 doubles
    // it to 3.
    const std::pair<const char*, float> floats[] = {
        {"2.5e-1", 0.25f}, {"", 0},    {" \t+1.5x", 1.5f}, {"-.5", -0.5f},
        {"1,5", 1},        {"--1", 0}, {"0x1.8p1", 3},     {"-inf", -INFINITY}};
    for (const auto& [text, value] : floats)
        EXPECT_EQ(ParameterReader(text).As<float>(), value) << text;

    // A number too large for int ends at INT_MAX instead of wrapping round.
    const std::pair<const char*, int> ints[] = {{"  -17abc", -17}, {"abc", 0}, {"3.9", 3}, {"99999999999", INT_MAX}};
    for (const auto& [text, value] : ints)
        EXPECT_EQ(ParameterReader(text).As<int>(), value) << text;

    const std::pair<const char*, bool> flags[] = {{"True", true}, {"1", true}, {"0", false}, {"true", false}};
    // Lower-case "true" reads as false and is logged as an error, so the log has to be captured
    // before the loop.
    const NoAssertions noAssertions;
    const LogCapture log;
    for (const auto& [text, value] : flags)
        EXPECT_EQ(ParameterReader(text).As<bool>(), value) << text;
    EXPECT_EQ(log.Count("E: Wrong string value for Bool variable. Got true,"), 1u);
}

TEST(ParameterReader, SplitsAtWhiteSpaceAloneAndToleratesTheWrongCount)
{
    EXPECT_EQ(ParameterReader(" \n").GetComponentCount(), 0);
    // A comma does not separate: the components are "1,2" and "3".
    EXPECT_EQ(ParameterReader("1,2 3").GetComponentCount(), 2);
    // The fourth number is ignored; in the next check the missing ones become 0.
    EXPECT_EQ(ParameterReader("  1   2\t3 4\n").As<glm::vec3>(), glm::vec3(1, 2, 3));
    EXPECT_EQ(ParameterReader("7").As<glm::vec3>(), glm::vec3(7, 0, 0));
}

TEST(ParameterReader, QuaternionsStartWithWAndMatricesGoByColumn)
{
    const auto rotation = ParameterReader("1 2 3 4").As<glm::quat>();
    EXPECT_EQ(rotation.w, 1);
    EXPECT_EQ(rotation.z, 4);
    EXPECT_EQ(ParameterToString(rotation), "1.000000 2.000000 3.000000 4.000000");
    EXPECT_EQ(ParameterReader("1 2 3 4 5 6 7 8 9").As<glm::mat3>()[2], glm::vec3(7, 8, 9));
    // Six decimals are written without an exponent, so 1e-7 is lost while the sign of -0 survives.
    EXPECT_EQ(ParameterToString(glm::vec3(1e-7f, -0.0f, 1e10f)), "0.000000 -0.000000 10000000000.000000");
}
