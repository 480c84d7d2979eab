/*
 * Keeps one project's selection of render and palette and puts it into effect. The four list
 * functions own process-wide lists, which the constructor copies; later changes to those lists do
 * not reach an existing object, though the palette textures are shared. Changes of render run
 * through ActivateRender, which can carry settings over and refreshes the parameters' status. The
 * current palette is held only as an id, which may name a texture, the transfer function or
 * nothing that is loaded, and is resolved when it is applied.
 */
#include "foundation/voxels/renderschemes/renderschemes.h"

#include "foundation/voxels/renderschemes/palettetexture.h"
#include "zrframework/zrlog.h"

#include <json/value.h>

#include <algorithm>

namespace
{
// A fixed place in the list of renders; with three renders or fewer GetSliceRender returns null.
constexpr int k_sliceRender = 3;
}

std::vector<RenderSchemes::Render>& GetRenderList()
{
    static std::vector<RenderSchemes::Render> renders;
    return renders;
}

std::map<std::string, std::shared_ptr<ZR::Texture>>& GetPalettes()
{
    static std::map<std::string, std::shared_ptr<ZR::Texture>> palettes;
    return palettes;
}

std::map<std::string, Raster>& GetPaletteRaster()
{
    static std::map<std::string, Raster> rasters;
    return rasters;
}

std::map<int, std::string>& GetOldPalettes()
{
    static std::map<int, std::string> ids;
    return ids;
}

// Objects that copied the map still hold their textures, which live on until the last such copy is
// gone.
void RenderSchemes::Free() { GetPalettes().clear(); }

RenderSchemes::RenderSchemes()
    : renders(GetRenderList()),
      palettes(GetPalettes()),
      paletteRasters(GetPaletteRaster()),
      oldPalettes(GetOldPalettes())
{
    // Does nothing if the list is empty. Otherwise it may build the first render's program, so
    // constructing an object can already need the graphics context.
    ActivateRender(0, true);
}

RenderSchemes::Render* RenderSchemes::GetRender(int index)
{
    return index >= 0 && index < GetRenderCount() ? &renders[index] : nullptr;
}

RenderSchemes::Render* RenderSchemes::GetSliceRender() { return GetRender(k_sliceRender); }

void RenderSchemes::SetCurrentRenderID(int index)
{
    if (GetRender(index))
        currentRenderID = index;
}

void RenderSchemes::ActivateRender(int index, bool switchOnly)
{
    Render* next = GetRender(index);
    if (!next)
        return;

    // The index changes here, before the settings are carried over, and the old one is used to
    // reach the previous render. Activating the current render again carries nothing over.
    const Render& previous = renders[std::exchange(currentRenderID, index)];
    if (!switchOnly && next != &previous)
    {
        next->Deserialize(previous.Serialize());
        std::map<std::string, bool> states;
        for (const Render::Option& option : previous.options)
            states[option.name] = previous.IsOptionEnabled(option.name);
        // The map hands over the options sorted by name, not in the order of the list. An option
        // that is enabled later can switch off an earlier one through its rule.
        for (const auto& [option, enabled] : states)
            next->EnableOption(option, enabled, true);
    }
    // Still needed after the loop, since EnableOption returns early for an option that is already
    // in the wanted state.
    next->ActivateVariant();
}

void RenderSchemes::IncreaseCurrentRender()
{
    if (!renders.empty())
        ActivateRender((currentRenderID + 1) % GetRenderCount(), true);
}

void RenderSchemes::DecreaseCurrentRender()
{
    // Adding the count keeps the dividend from going negative: with 5 renders, 0 becomes (0 + 5 -
    // 1) % 5 = 4.
    if (!renders.empty())
        ActivateRender((currentRenderID + GetRenderCount() - 1) % GetRenderCount(), true);
}

void RenderSchemes::ApplyCurrentRender()
{
    if (Render* render = GetCurrentRender())
        render->Apply();
}

int RenderSchemes::GetCurrentPaletteIDint() const
{
    // Searches by value; if several numbers share the id, the lowest one is returned.
    const auto found =
        std::ranges::find_if(oldPalettes, [&](const auto& entry) { return entry.second == currentPaletteID; });
    return found == oldPalettes.end() ? 0 : found->first;
}

std::shared_ptr<ZR::Texture> RenderSchemes::GetCurrentPalette() const
{
    const auto found = palettes.find(currentPaletteID);
    return found == palettes.end() ? nullptr : found->second;
}

// Accepts an id that is not loaded and keeps it, whereas the overload for numbers ignores what it
// cannot find. The raster becomes empty for an id without one.
void RenderSchemes::SetCurrentPalette(std::string id)
{
    const auto found = paletteRasters.find(id);
    raster = found == paletteRasters.end() ? Raster() : found->second;
    currentPaletteID = std::move(id);
}

void RenderSchemes::SetCurrentPalette(int number)
{
    const auto found = oldPalettes.find(number);
    if (found != oldPalettes.end() && palettes.contains(found->second))
        currentPaletteID = found->second;
}

void RenderSchemes::NextPalette() { StepPalette(true); }

void RenderSchemes::PreviousePalette() { StepPalette(false); }

// Steps in the order of the ids and wraps around at both ends. If the current id has no texture,
// as with the transfer function, nothing changes.
void RenderSchemes::StepPalette(bool forward)
{
    auto palette = palettes.find(currentPaletteID);
    if (palette == palettes.end())
        return;
    if (!forward)
        palette = std::prev(palette == palettes.begin() ? palettes.end() : palette);
    else if (++palette == palettes.end())
        palette = palettes.begin();
    currentPaletteID = palette->first;
}

void RenderSchemes::AddPalette(std::string& id, Raster& raster)
{
    // IsPaletteImage also accepts 16 bits, hence the second check.
    if (!IsPaletteImage(raster) || raster.GetComponentType() != ProjectIO::UINT8)
    {
        QZWARNING("Palette %s ignored: it is not an 8-bit RGB or RGBA image.", id.c_str());
        return;
    }
    currentPaletteID = id;
    this->raster = raster;

    // A palette that was here before stays, now and when the next one is added.
    palettes.erase(lastAddedPaletteID);
    // Adding the same image twice in a row first erases its entry, so it counts as new again and
    // can still be replaced. For an id that is already there the old texture stays and the one
    // just created is dropped.
    const bool isNew = palettes.try_emplace(id, CreatePaletteTexture(raster)).second;
    lastAddedPaletteID = isNew ? id : std::string();
}

// For an id that is not loaded nothing is bound, so an earlier binding stays in effect.
void RenderSchemes::ApplyCurrentPalette()
{
    if (currentPaletteID == k_transferFunctionPaletteID)
        transferFunction.Upload();
    else if (const auto palette = GetCurrentPalette())
        BindPaletteTexture(*palette);
}

void RenderSchemes::ApplyPaletteOrDefault()
{
    const std::string shown = GetShownPaletteID();
    if (shown == k_transferFunctionPaletteID)
        transferFunction.Upload();
    else if (const auto palette = palettes.find(shown); palette != palettes.end())
        BindPaletteTexture(*palette->second);
}

std::string RenderSchemes::GetShownPaletteID() const
{
    if (currentPaletteID == k_transferFunctionPaletteID || palettes.contains(currentPaletteID) || oldPalettes.empty())
        return currentPaletteID;
    // The map is ordered, so this is the built-in palette with the lowest number.
    // `currentPaletteID` keeps the id that could not be found.
    return oldPalettes.begin()->second;
}
