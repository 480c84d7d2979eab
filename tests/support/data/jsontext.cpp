/*
 * Parses text with jsoncpp's default reader settings, dropping its error messages and any partly
 * read document on failure.
 */
#include "support/data/jsontext.h"

#include <json/reader.h>

#include <memory>

Json::Value ParseJson(const std::string& text)
{
    Json::Value document;
    const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &document, nullptr) ? document : Json::Value();
}
