#pragma once

#include <json/value.h>

#include <string>

/// A JSON document read from text; null if the text is not one.
Json::Value ParseJson(const std::string& text);
