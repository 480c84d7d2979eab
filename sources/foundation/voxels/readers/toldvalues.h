#pragma once

#include <span>
#include <string>
#include <vector>

/// Of the values that are told for one reason, and of the files of a series told for the same reasons, so many are
/// named; the others are counted.
constexpr size_t k_namedToldValues = 3;

/// Why values that a file gives are not taken as given, as the clause that follows their names: of one value, and of
/// several, as "which is no finite number" and "which are no finite numbers". Both are empty where each name says
/// why, as that of a text that goes on past its number says how far it is one.
struct ToldReason
{
    std::string ofOne;
    std::string ofSeveral;

    bool operator==(const ToldReason&) const = default;
};

/// A value that a file, or a frame of one, gives and that is not taken as given, as a notice tells it.
struct ToldValue
{
    ToldReason reason;
    /// What it is, as `a Rescale Slope of "1,5", which is a number only as far as "1"`.
    std::string given;
    /// What is taken instead, as `the slope as 1`.
    std::string taken;
};

/// As `a Rescale Slope of "abc" and a Rescale Slope of "x", which are no finite numbers, and a Rescale Intercept of
/// "1e39", by which ...; the project takes the slope as 1 and the intercept as 0`, for the user: the values, each once,
/// grouped by reason in the order in which the reasons first come, each reason's clause after its values, and what is
/// taken, each once; of the values of a reason, and of what is taken, the first three are named and the others
/// counted. Empty where there is no value.
std::string DescribeToldValues(std::span<const ToldValue> values);

/// A file of a series, and what it gives that is not taken as given.
struct ToldFile
{
    /// Its bare name.
    std::string name;
    std::vector<ToldValue> values;
};

/// For the user, one notice for the files that are told for the same reasons, in the order of their first files. Where
/// they give alike, the first three are named and the others counted, as `s00.dcm, s01.dcm, s02.dcm and 3 more give
/// ...`; where they differ, the first three of what they give, each with the files that give it, and the other files
/// counted, as `s00.dcm gives a Rescale Slope of "1,01", which is a number only as far as "1", s01.dcm a Rescale Slope
/// of "1,02", ..., s02.dcm ... and 37 more files the like; the project takes the slope as 1`. Files without values are
/// not told.
std::vector<std::string> DescribeToldFiles(std::span<const ToldFile> files);
