/*
 * Writes texts as one list in prose; a shortened list gets its remainder as a last item and goes
 * through the same joining.
 */
#include "zrframework/zrlists.h"

#include <string>

std::string JoinAsList(const std::vector<std::string>& texts, ListPunctuation punctuation)
{
    const bool bySemicolons = punctuation == ListPunctuation::Semicolons;
    std::string joined;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const bool isLast = i + 1 == texts.size();
        if (i > 0)
            joined += bySemicolons ? (isLast ? "; and " : "; ") : (isLast ? " and " : ", ");
        joined += texts[i];
    }
    return joined;
}

std::string JoinFirstAsList(const std::vector<std::string>& texts, size_t count, ListPunctuation punctuation)
{
    // With a count of 3, four texts are all written, five become three and "2 more"; past this
    // return `begin() + count` stays within the texts.
    if (texts.size() <= count + 1)
        return JoinAsList(texts, punctuation);
    std::vector<std::string> first(texts.begin(), texts.begin() + static_cast<ptrdiff_t>(count));
    first.push_back(std::to_string(texts.size() - count) + " more");
    return JoinAsList(first, punctuation);
}
