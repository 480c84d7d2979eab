#pragma once

#include <string>
#include <vector>

/// How the items of a written list are set apart: by commas, or by semicolons where an item holds commas of its own.
enum class ListPunctuation
{
    Commas,
    Semicolons
};

/// The texts joined as a list is written: "a", "a and b", "a, b and c"; with semicolons "a; and b", "a; b; and c".
std::string JoinAsList(const std::vector<std::string>& texts, ListPunctuation punctuation = ListPunctuation::Commas);

/// The first `count` texts and how many others there are, joined as a list: "a, b, c and 5 more"; every text where
/// no more than one would be left.
std::string JoinFirstAsList(const std::vector<std::string>& texts, size_t count,
                            ListPunctuation punctuation = ListPunctuation::Commas);
