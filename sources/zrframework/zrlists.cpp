#include "zrframework/zrlists.h"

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
