/*
 * Copies the render, its variant, its parameters and the palette between a volume's render schemes
 * and its entries in the session. Send writes them all, while each receiving function compares its
 * entry with the current setting before it changes anything. Variant and parameters act on the
 * current render, so ReceiveRender belongs before them, or they would land on the render that is
 * being left.
 */
#include "projects/voxelproject/sharedlook.h"

#include "foundation/voxels/renderschemes/renderschemes.h"
#include "online/http/urlresponse.h"
#include "projects/voxelproject/projectentries.h"

#include <json/json.h>

namespace SharedLook
{
namespace
{
constexpr int k_unset = -1;
}

void Send(RenderSchemes& schemes, ProjectEntries& entries)
{
    const RenderSchemes::Render& render = *schemes.GetCurrentRender();
    entries.SetRenderID(schemes.GetCurrentRenderID());
    entries.SetVariant(render.GetActiveVariant());
    entries.SetUniforms(render.SerializeToText());
    entries.SetPalette(schemes.GetCurrentPaletteID(), schemes.GetRaster());
}

bool ReceiveRender(RenderSchemes& schemes, const ProjectEntries& entries)
{
    const int id = entries.GetRenderID();
    if (id == schemes.GetCurrentRenderID() || !schemes.GetRender(id))
        return false;

    schemes.ActivateRender(id);
    return true;
}

bool ReceiveVariant(RenderSchemes& schemes, ProjectEntries& entries)
{
    RenderSchemes::Render& render = *schemes.GetCurrentRender();
    const int variant = entries.GetVariant();
    if (variant == k_unset || variant == render.GetActiveVariant())
        return false;

    render.SetActiveVariant(variant);
    // Reading the variant back shows whether the render took it. The session then gets render 0,
    // which ReceiveRender picks up later.
    if (render.GetActiveVariant() != variant)
        entries.SetRenderID(0);
    return true;
}

bool ReceiveParameters(RenderSchemes& schemes, const ProjectEntries& entries)
{
    RenderSchemes::Render& render = *schemes.GetCurrentRender();
    const std::string text = entries.GetUniforms();
    // The comparison of texts keeps parameters that are already set from being parsed and loaded
    // again.
    if (text.empty() || text == render.SerializeToText())
        return false;

    Json::Value parameters;
    if (!WebUtils::ParseJson(text, parameters) || !parameters.isObject())
        return false;
    render.Deserialize(parameters);
    return true;
}

void ReceivePalette(RenderSchemes& schemes, const ProjectEntries& entries)
{
    const int number = entries.GetPaletteNumber();
    if (number != k_unset && number != schemes.GetCurrentPaletteIDint())
        schemes.SetCurrentPalette(number);

    std::string id = entries.GetPaletteID();
    if (id.empty())
    {
        if (number == k_unset && schemes.GetCurrentPaletteIDint() != 1)
            schemes.SetCurrentPalette(0);
    }
    else if (id != schemes.GetCurrentPaletteID())
    {
        // A palette that exists here is chosen by its id alone; the session's raster is read only
        // for an id that is new.
        if (schemes.HasPalette(id) || id == RenderSchemes::k_transferFunctionPaletteID)
            schemes.SetCurrentPalette(id);
        else if (Raster raster = entries.GetPaletteRaster(); raster.Valid())
            schemes.AddPalette(id, raster);
    }
}
} // namespace SharedLook
