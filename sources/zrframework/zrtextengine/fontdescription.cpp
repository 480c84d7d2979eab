/*
 * Reads the font description and feeds it to the text engine: first all typefaces in one Init
 * call, then the styles one by one. A missing file or root node returns before the engine is
 * touched.
 */
#include "zrframework/zrtextengine/fontdescription.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrtextengine/textengine.h"

#include <pugixml.hpp>

namespace
{
constexpr const char* k_descriptionPath = "fonts/fonts.xml";

TypefaceDescription ReadTypeface(const pugi::xml_node& typeface)
{
    const auto path = [&typeface](const char* variant) {
        const pugi::xml_node file = typeface.child(variant);
        // A variant the typeface lacks gives an empty path, not the bare folder name.
        return file ? std::string("fonts/") + file.attribute("value").value() : std::string();
    };
    // The variants are told apart by position, so their order has to match TypefaceDescription.
    return {{path("styleNone"), path("styleBold"), path("styleItalic"), path("styleBoldItalic")}};
}
} // namespace

bool LoadFontDescription()
{
    Print(LogInfo, "Reading Font File: %s", k_descriptionPath);
    const std::optional<std::string> xml = ZR::ReadResource(k_descriptionPath);
    if (!xml)
    {
        QZERROR("Missing file: %s", k_descriptionPath);
        return false;
    }

    pugi::xml_document document;
    document.load_buffer(xml->data(), xml->size());
    if (!document.child("typefaces"))
    {
        QZERROR("No root node in document!");
        return false;
    }

    std::vector<TypefaceDescription> typefaces;
    for (const pugi::xml_node& typeface : document.child("typefaces").children("typeface"))
        typefaces.push_back(ReadTypeface(typeface));
    TextEngine& engine = TextEngine::GetInstance();
    engine.Init(typefaces);

    // The styles are a second top-level node beside the typefaces. Without it pugixml yields an
    // empty range, and loading still succeeds.
    for (const pugi::xml_node& style : document.child("styles").children("style"))
    {
        // A missing entry reads as 0.
        const auto value = [&style](const char* name) { return style.child(name).attribute("value").as_int(); };
        engine.AddFontStyle(style.attribute("name").value(), value("height"), value("stroke"), value("shadow"));
    }
    return true;
}
