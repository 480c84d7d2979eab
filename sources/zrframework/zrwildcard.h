#pragma once

/// Whether the pattern matches the whole text, case-sensitively. '?' is any one byte and '*' any run of bytes.
bool WildCmp(const char* text, const char* pattern);

/// Also sets [begin, end) to what star number `starIndex`, counted from 0, matched. Each star takes as little as it
/// can.
bool WildCmp(const char* text, const char* pattern, int starIndex, const char*& begin, const char*& end);

/// As `WildCmp`, but '*' is a run of digits and '?' stands for itself.
bool WildDigit(const char* text, const char* pattern);
bool WildDigit(const char* text, const char* pattern, int starIndex, const char*& begin, const char*& end);
