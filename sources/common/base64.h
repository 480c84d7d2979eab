#pragma once

#include <string>

/// RFC 4648, with padding.
std::string Base64Encode(const void* data, int length);
/// Reports no error: it stops at the padding, or at any other character outside the alphabet.
std::string Base64Decode(const std::string& text);
