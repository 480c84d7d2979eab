/*
 * Matches a text against a pattern by recursion: a call compares plain characters up to the next
 * star, then tries the rest of the pattern at ever later places.
 */
#include "zrframework/zrwildcard.h"

namespace
{
enum class Star
{
    AnyBytes,
    Digits
};

// The index falls by one with each star, so starting at -1 it never reaches 0 and nothing is
// captured.
constexpr int k_noCapture = -1;

struct Matcher
{
    // Neither kind of star takes the terminator, which keeps the search inside the text.
    bool StarTakes(char c) const { return star == Star::AnyBytes ? c != '\0' : c >= '0' && c <= '9'; }

    bool Matches(char wanted, char c) const
    {
        return c == wanted || (star == Star::AnyBytes && wanted == '?' && c != '\0');
    }

    bool Match(const char* text, const char* pattern, int starIndex)
    {
        for (; *pattern != '*'; ++text, ++pattern)
        {
            if (!Matches(*pattern, *text))
                return false;
            if (*pattern == '\0')
                return true;
        }

        // For "ab12" and "a*2" the rest is tried at "b12", "12" and "2", so the star takes "b1".
        const char* rest = text;
        while (!Match(rest, pattern + 1, starIndex - 1))
            if (!StarTakes(*rest++))
                return false;

        // Reached only once the rest has matched, so a failed match leaves begin and end
        // untouched.
        if (starIndex == 0)
        {
            begin = text;
            end = rest;
        }
        return true;
    }

    Star star;
    const char*& begin;
    const char*& end;
};
} // namespace

bool WildCmp(const char* text, const char* pattern)
{
    const char* unused = nullptr;
    return WildCmp(text, pattern, k_noCapture, unused, unused);
}

bool WildCmp(const char* text, const char* pattern, int starIndex, const char*& begin, const char*& end)
{
    return Matcher{Star::AnyBytes, begin, end}.Match(text, pattern, starIndex);
}

bool WildDigit(const char* text, const char* pattern)
{
    const char* unused = nullptr;
    return WildDigit(text, pattern, k_noCapture, unused, unused);
}

bool WildDigit(const char* text, const char* pattern, int starIndex, const char*& begin, const char*& end)
{
    return Matcher{Star::Digits, begin, end}.Match(text, pattern, starIndex);
}
