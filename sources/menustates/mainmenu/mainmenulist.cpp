/*
 * Turns menu items into tiles within a scroll window, as rows or as a grid. TileArrangement
 * computes the positions, Build clones a template for each item and records pointers to its parts,
 * and the other methods work on those records. Sizes and offsets are in points here and are
 * converted where the window uses its own units. Pictures arrive later through callbacks that
 * refer to the tiles, so a rebuild has to cancel them before it deletes anything.
 */
#include "menustates/mainmenu/mainmenulist.h"

#include "menustates/mainmenu/alphabetindex.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrgui/zrguiscrollwindow.h"
#include "zrframework/zrmaterials/zrmaterial.h"
#include "zrframework/zrtexture/zrtexturemanager.h"

#include <boost/algorithm/string/replace.hpp>

namespace
{
constexpr float k_rowPitch = 85;
constexpr float k_cellSize = 200, k_tileSize = 175, k_gridTop = 50, k_gridShare = 0.8f;
constexpr float k_stripPadding = 12, k_longestName = 520;
/// What a row leaves beside its name: its margin, the thumbnail, and the lock and the badge.
constexpr float k_rowBesideName = 20 + 90 + 100;

/// By kind.
constexpr struct
{
    // Shown until a thumbnail arrives, and for good where there is none. The entries must keep the
    // order of MainMenuItem::Kind, which indexes them.
    const char* icon;
    const char* action;
} k_looks[] = {{"defaultProjectThumbnail.pvr", "dense_voxel_action"},
               {"qzGuy.pvr", "presentation_action"},
               {"folderClosed.pvr", "folder_action"},
               {"folderClosedSynced.pvr", "folder_action"}};

// At 72 dpi a pixel is a point, so the width comes out in points. The engine is shared, so its own
// resolution has to be put back.
float MeasureText(const std::string& text, int style)
{
    TextEngine& engine = TextEngine::GetInstance();
    const glm::ivec2 dpi = engine.GetDPI();
    engine.SetDPI(72, 72);
    const int width = engine.GetTextSize(text, glm::ivec4(255), style).x;
    engine.SetDPI(dpi.x, dpi.y);
    return float(width);
}

Label& ShowName(GUIActor& tile, const char* labelName, const std::string& name, float width)
{
    Label& label = *tile.FindActor<Label>(labelName);
    label.SetText(FitName(name, label.fontStyle, width));
    return label;
}

void ShowWholeName(GUIActor& gridTile, bool whole)
{
    gridTile.FindActor("Gray")->SetVisible(whole);
    gridTile.FindActor("Caption")->SetVisible(!whole);
}
} // namespace

std::string FitName(const std::string& name, int style, float width)
{
    // A "<" in a name would otherwise start markup in the label.
    std::string text = boost::replace_all_copy(name, "<", "‹");
    const float fullWidth = MeasureText(text, style);
    if (fullWidth <= width)
        return text;

    // Start a little above the likely length, and cut only between characters.
    size_t length = std::min(text.size() - 1, size_t(1.2f * float(text.size()) * width / fullWidth));
    // UTF-8 continuation bytes have the form 10xxxxxx. If the first byte to be dropped is one, the
    // cut would split a character.
    const auto isInsideCharacter = [&] { return (text[length] & 0xC0) == 0x80; };
    while (length > 0 && (isInsideCharacter() || MeasureText(text.substr(0, length) + "…", style) > width))
        --length;
    // If not even one character fits, the ellipsis stands alone.
    return text.substr(0, length) + "…";
}

TileArrangement TileArrangement::Rows() { return {.pitch = k_rowPitch}; }

TileArrangement TileArrangement::Grid(float displayWidth)
{
    const float usable = displayWidth * k_gridShare;
    const int columns = std::max(int(usable / k_cellSize), 1);
    // The last column ends flush with the usable width: a display of 1280 points gives 1024
    // usable, 5 columns and a pitch of 824 / 4 = 206. A single column takes the cell size, as
    // there is no gap to divide by.
    return {columns, columns > 1 ? (usable - k_cellSize) / float(columns - 1) : k_cellSize, k_gridTop, true};
}

glm::vec2 TileArrangement::GetCorner(size_t tile) const
{
    // With 5 columns and a pitch of 206, tile 7 is in column 2 of row 1, at (412, 256).
    return glm::vec2(tile % columns, tile / columns) * pitch + glm::vec2(0, firstTop);
}

float TileArrangement::GetLength(size_t tileCount) const
{
    // Ends below the last tile: three rows give 170 + 85 = 255. Zero is handled apart because
    // tileCount - 1 would wrap around.
    return tileCount == 0 ? 0 : GetCorner(tileCount - 1).y + (isGrid ? k_cellSize : pitch);
}

MainMenuList::MainMenuList(ScrollWindow& window, std::unique_ptr<GUIActor> templates,
                           const PresentationLibrary& presentations)
    : m_window(window), m_templates(std::move(templates)), m_presentations(presentations)
{
}

MainMenuList::~MainMenuList() = default;

void MainMenuList::Build(const std::vector<MainMenuItem>& items, const TileArrangement& arrangement,
                         AlphabetIndex& index)
{
    // Pending loads hold references to the pictures that DeleteChildren destroys, so they are
    // cancelled first. m_tiles and the index describe the old tiles and are emptied with them.
    m_thumbnails.CancelAll();
    m_window.DeleteChildren();
    m_tiles.clear();
    index.Clear();

    m_isGrid = arrangement.isGrid;
    for (const MainMenuItem& item : items)
    {
        // The count of tiles so far is the position of the next one.
        const glm::vec2 corner = arrangement.GetCorner(m_tiles.size());
        AddTile(item, corner);
        // Folders are left out, so a letter leads to the first project or presentation, not to a
        // folder above it.
        if (!item.IsFolder())
            index.Add(item.name, corner.y);
    }
    m_window.SetInternalLength(arrangement.GetLength(items.size()));
    m_window.SetSnapInterval(m_isGrid ? 0 : arrangement.pitch);
}

void MainMenuList::AddTile(const MainMenuItem& item, glm::vec2 corner)
{
    GUIActor* tile = m_window.AddChild(m_templates->FindActor(m_isGrid ? "Tile" : "Row")->CloneTree());
    tile->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Points, corner.x);
    tile->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, corner.y);

    GUIActor& parts = *tile->FindActor("Parts");
    parts.FindActor("lock")->SetVisible(item.isSigned);
    LoadPicture(item, *parts.FindActor("thumbnail"));
    // Before the first layout the width is 0 and the fixed limit applies. Later, a list 800 points
    // wide leaves 590 for the name.
    const float rowName = GetWidth() > 0 ? GetWidth() - k_rowBesideName : k_longestName;
    const Label& label = ShowName(parts, "ButtonLabel", item.name, m_isGrid ? k_longestName : rowName);
    if (m_isGrid)
    {
        ShowName(parts, "Caption", item.name, k_tileSize - k_stripPadding);
        // The strip is never narrower than the tile, and grows with the name after that has been
        // cut to k_longestName.
        const float stripWidth = std::max(k_tileSize, MeasureText(label.text, label.fontStyle) + k_stripPadding);
        parts.FindActor("Gray")->SetParameter(GUIAnchorKind::Width, GUIAnchorUnit::Points, stripWidth);
        ShowWholeName(parts, false);
    }

    // Only this empty button bears the item's name, which could be that of any part.
    GUIActor& button = *tile->FindActor("Button");
    // The template's own name is needed to find the button, so renaming comes after that search.
    // Later searches start from the parts instead.
    button.SetName(item.name);
    button.SetAction(k_looks[item.kind].action);
    button.SetArgument(item.name);
    m_tiles.push_back({item.kind, &button, &parts});
}

float MainMenuList::GetWidth() const { return 2 * m_window.GetHalfSize().x / m_window.GetUnitsPerPoint().x; }

void MainMenuList::LoadPicture(const MainMenuItem& item, GUIActor& picture)
{
    picture.SetTexture(ZR::TextureManager::GetInstance()->GetTexture(k_looks[item.kind].icon, true));

    // The reference stays valid because Build cancels the loads before it deletes the tiles.
    const auto show = [&picture](ZR::TexturePtr texture) { picture.SetTexture(std::move(texture)); };
    if (!item.thumbnail.empty())
        m_thumbnails.LoadProject(item.thumbnail, show);
    else if (item.kind == MainMenuItem::Presentation)
        m_thumbnails.LoadPresentation(m_presentations, item.path, show);
}

// An empty pair removes the marks. Names alone do not decide, since a folder may be called the
// same as a picked project.
void MainMenuList::Mark(const ProjectPair& pair)
{
    for (const auto& [kind, button, parts] : m_tiles)
    {
        const bool first = button->GetName() == pair[ProjectPair::First];
        const bool picked = kind == MainMenuItem::Project && (first || button->GetName() == pair[ProjectPair::Second]);

        parts->FindActor("thumbnailContainer")
            ->SetColor(GUILoader::GetInstance().GetColorVariable(picked ? "Accent" : "TransparentGray"));
        parts->FindActor("Badge")->SetVisible(picked);
        parts->FindActor<Label>("Number")->SetText(first ? "1" : "2");
    }
}

void MainMenuList::SetHovered(const std::string& name, bool hovered)
{
    const auto tile = std::ranges::find(m_tiles, name, [](const Tile& other) { return other.button->GetName(); });
    // A pointer may report entering one tile before it reports leaving the other.
    if (!m_isGrid || tile == m_tiles.end() || (!hovered && !tile->parts->FindActor("Gray")->IsVisible()))
        return;

    // Text is drawn above every quad, so a long name's strip could not cover its neighbours' captions.
    const GUIRect strip = tile->parts->FindActor("Gray")->GetRect();
    for (const Tile& other : m_tiles)
    {
        GUIActor& parts = *other.parts;
        // Each pass resets every tile, so captions hidden by an earlier strip come back.
        ShowWholeName(parts, hovered && &other == &*tile);
        if (hovered && parts.GetRect().Touches(strip))
            parts.FindActor("Caption")->SetVisible(false);
    }
}

// Reads the texture now on the tile, which is the default icon until the thumbnail has loaded.
ZR::TexturePtr MainMenuList::GetPicture(const std::string& project) const
{
    for (const auto& [kind, button, parts] : m_tiles)
    {
        if (kind == MainMenuItem::Project && button->GetName() == project)
            return parts->FindActor("thumbnail")->GetRenderProxy().GetMaterial()->m_textures.at(0);
    }
    return nullptr;
}

float MainMenuList::GetScrollOffset() const { return m_window.GetScrollOffset() / m_window.GetUnitsPerPoint().y; }

void MainMenuList::ScrollTo(float offset) { m_window.SetScrollOffset(offset * m_window.GetUnitsPerPoint().y); }
