// Loads the renders of the scheme file and the colour maps, once for the process.

#include "foundation/voxels/renderschemes/renderschemes.h"

#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/renderschemes/palettetexture.h"
#include "platform/fs.h"
#include "zrframework/sha256.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrparameterreader.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <pugixml.hpp>

using Render = RenderSchemes::Render;

namespace
{
// The built-in colour maps are the textures ColorMap_1.pvr to ColorMap_16.pvr, so this count also
// fixes the highest file number that is looked up.
constexpr int k_builtInColorMapCount = 16;
constexpr const char* k_userColorMapFolder = "TevoranColorMaps";

template <class T>
void ReadParameter(const pugi::xml_node& element, std::vector<Render::Parameter<T>>& parameters)
{
    const auto numbers = [&](const char* name) { return ZR::ParameterReader(element.attribute(name).value()).As<T>(); };
    Render::Parameter<T> parameter{.name = element.attribute("name").value(),
                                   .uniform = element.attribute("uniform").value(),
                                   .value = numbers("default"),
                                   .min = numbers("min"),
                                   .max = numbers("max"),
                                   .logScale = element.attribute("logScale").as_bool(),
                                   .isDouble = element.attribute("double").as_bool(),
                                   .unit = element.attribute("unit").as_bool(),
                                   .multiChannel = element.attribute("multiChannel").as_bool()};
    // A log-scale parameter is kept as the logarithm of its default, while min and max stay as
    // read. With `unit` the default counts from exp(min): min 0 and default 1 give log(1 + 1),
    // about 0.69. Without `unit` the same default gives log(1) = 0.
    if (parameter.logScale)
        parameter.value = glm::log(parameter.unit ? glm::exp(parameter.min) + parameter.value : parameter.value);
    parameters.push_back(std::move(parameter));
}

Render::Option ReadOption(const pugi::xml_node& element)
{
    const auto text = [&](const char* name) { return element.attribute(name).value(); };
    // Values are matched to fields by position, so this order has to follow the declaration of
    // Render::Option.
    return {text("name"), text("text"), text("icon"), text("defines"), text("hideif"), text("addDivider")};
}

Render::Rule ReadRule(const pugi::xml_node& element)
{
    const auto names = [&](const char* kind) {
        std::vector<std::string> list;
        for (const pugi::xml_node& option : element.children(kind))
            list.push_back(option.attribute("name").value());
        return list;
    };
    return {element.attribute("condition").value(), names("active"), names("inactive")};
}

Render ReadRender(const pugi::xml_node& element)
{
    // pugixml answers a missing attribute or child with an empty handle whose value is "", so a
    // render without defaultDefines gets an empty list and needs no test here.
    Render render(element.attribute("name").value(), element.attribute("fshader").value(),
                  element.attribute("vshader").value(), element.child("defaultDefines").attribute("list").value());
    Print(LogInfo, "render: %s", render.name.c_str());

    for (const pugi::xml_node& parameter : element.children("parameter"))
    {
        // The type picks the list that receives the parameter. One of any other type is left out
        // without a message.
        const std::string_view type = parameter.attribute("type").value();
        if (type == "float")
            ReadParameter(parameter, render.floatParameters);
        else if (type == "vec2")
            ReadParameter(parameter, render.vect2Parameters);
        else if (type == "vec3")
            ReadParameter(parameter, render.vect3Parameters);
        else if (type == "vec4")
            ReadParameter(parameter, render.vect4Parameters);
    }
    for (const pugi::xml_node& option : element.children("option"))
        render.options.push_back(ReadOption(option));
    // Rules are keyed by their condition, so of two with the same condition the later one stays.
    for (const pugi::xml_node& rule : element.children("option_rule"))
        render.rules[rule.attribute("condition").value()] = ReadRule(rule);
    return render;
}

void LoadRenders(const pugi::xml_node& root)
{
    std::vector<Render::Option> globalOptions;
    for (const pugi::xml_node& option : root.children("global_option"))
        globalOptions.push_back(
            {.name = option.attribute("name").value(), .defines = option.attribute("defines").value()});

    // A render replaces one of the same name: a second copy would share its keys in every project.
    Print(LogInfo, "loading: renderArray");
    std::vector<Render>& renders = GetRenderList();
    const size_t earlierCount = renders.size();
    for (const pugi::xml_node& element : root.children("render"))
    {
        Render render = ReadRender(element);
        // Worked out anew on each pass, because push_back may reallocate the list and invalidate
        // its iterators. The index stays right: replacement happens in place and new renders go to
        // the end.
        const auto earlierEnd = renders.begin() + earlierCount;
        if (const auto same = std::ranges::find(renders.begin(), earlierEnd, render.name, &Render::name);
            same != earlierEnd)
            *same = std::move(render);
        else
            renders.push_back(std::move(render));
    }
    // Runs over the whole list, so renders from an earlier call also take up the global options of
    // this file.
    for (Render& render : renders)
        render.Reload(globalOptions);
}

// Names a colour map by the hash of its pixels, so a renamed file keeps its id and two identical
// images share one. Rows go in by ascending y, from slice 0; changing that order would change the
// ids that projects have stored.
std::string PaletteID(const Raster& image)
{
    SHA256 digest;
    for (int row = 0; row < image.GetSize().y; ++row)
        digest.Append(image.GetScanLinePtr(row, 0), image.GetScanLineSize());
    return digest.FinalText();
}

void LoadBuiltInColorMaps()
{
    for (int number = 0; number < k_builtInColorMapCount; ++number)
    {
        const ZR::TexturePtr texture =
            ZR::TextureManager::GetInstance()->GetTexture(ZR::Format("ColorMap_%d.pvr", number + 1));
        // The pixels are needed for the id. A texture that yields none gets neither an id nor a
        // number.
        const Raster image = ReadPaletteTexture(*texture);
        if (!image.Valid())
            continue;
        const std::string id = PaletteID(image);
        GetPalettes().try_emplace(id, texture);
        // Lets RestorePalette find the id for a stored number. Numbers count from 0 and files from
        // 1, so number 3 leads to ColorMap_4.pvr.
        GetOldPalettes().try_emplace(number, id);
    }
}

// Reports failure by throwing; LoadUserColorMaps catches it and logs the message.
void LoadUserColorMap(const fs::path& path)
{
    std::string bytes;
    if (!ZR::FileSystem::OpenFile(path, ZR::IFile::FILE_READ, ZR::Location::WorkingDir).ReadAll(bytes))
        throw std::runtime_error("It cannot be read");
    const Raster image = DecodePNG({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    if (!IsPaletteImage(image))
        throw std::runtime_error("It is neither RGB nor RGBA");

    // Hashed before the resize below, so the id depends on the decoded image and not on
    // k_rampLength.
    const std::string id = PaletteID(image);
    GetPalettes().try_emplace(id, CreatePaletteTexture(image));
    GetPaletteRaster().try_emplace(id, image.Resize({1, TransferFunction::k_rampLength, 1}));
}

void LoadUserColorMaps()
{
    const fs::path folder = ZR::FileSystem::GetAbsolutePath(k_userColorMapFolder, ZR::Location::UserPictures);
    // The error-code overloads keep a folder that cannot be created or listed from throwing: the
    // loop simply ends.
    boost::system::error_code error;
    fs::create_directories(folder, error);
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error))
    {
        // Caught for each file, so that one bad image does not keep the rest from loading.
        try
        {
            if (ZR::EqualsIgnoringCase(entry->path().extension().string(), ".png"))
                LoadUserColorMap(entry->path());
        }
        catch (const std::exception& reason)
        {
            Print(LogWarning, "Colour map %s skipped: %s", entry->path().c_str(), reason.what());
        }
    }
}
} // namespace

void RenderSchemes::OpenSchemeFile(const char* path)
{
    // A null pointer must not reach the %s conversions below.
    path = path ? path : "";
    Print(LogInfo, "Reading SchemeFile: %s", path);
    std::string text;
    if (const ZR::FileHandle file = ZR::FileSystem::OpenFile(path); !file.Valid() || !file.ReadAll(text))
    {
        QZERROR("Missing file: %s", path);
        return;
    }

    pugi::xml_document document;
    document.load_buffer(text.data(), text.size());
    if (!document.first_child())
    {
        QZERROR("No root node in document!");
        return;
    }

    // By default pugixml keeps no declaration or comment nodes, so the first child is the root
    // element even when the file opens with one of those.
    LoadRenders(document.first_child());
    // Has to come before the colour maps are loaded: try_emplace leaves an existing key alone, so
    // a dead texture would otherwise keep its place and the new one would be dropped.
    std::erase_if(GetPalettes(), [](const auto& palette) { return !palette.second->IsAlive(); });
    LoadBuiltInColorMaps();
    LoadUserColorMaps();
}
