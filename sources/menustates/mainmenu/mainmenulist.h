#pragma once

#include "menustates/mainmenu/mainmenuitems.h"
#include "menustates/mainmenu/projectpair.h"
#include "menustates/mainmenu/thumbnailloader.h"

#include <glm/vec2.hpp>

class AlphabetIndex;
class GUIActor;
class ScrollWindow;

/// Where the tiles of the main menu go, in points.
struct TileArrangement
{
    int columns = 1;
    float pitch = 0; ///< Across and down.
    float firstTop = 0;
    bool isGrid = false;

    static TileArrangement Rows();
    static TileArrangement Grid(float displayWidth);

    glm::vec2 GetCorner(size_t tile) const;
    float GetLength(size_t tileCount) const;
};

/// The tiles in the main menu's scroll window: one for each item, named after it.
class MainMenuList
{
public:
    /// `templates` holds the prototypes "Row" and "Tile".
    MainMenuList(ScrollWindow& window, std::unique_ptr<GUIActor> templates, const PresentationLibrary& presentations);
    ~MainMenuList();

    /// Replaces the tiles, and tells the index where they are. The caller subscribes them.
    void Build(const std::vector<MainMenuItem>& items, const TileArrangement& arrangement, AlphabetIndex& index);

    /// Numbers the tiles of the pair, and no others.
    void Mark(const ProjectPair& pair);
    /// In the grid, a tile spells out its whole name while a pointer is over it.
    void SetHovered(const std::string& name, bool hovered);
    /// What the project's tile shows; null if it is not listed.
    ZR::TexturePtr GetPicture(const std::string& project) const;

    /// In points, as of the last layout; 0 before the first.
    float GetWidth() const;
    /// In points from the top.
    float GetScrollOffset() const;
    void ScrollTo(float offset);

private:
    struct Tile
    {
        MainMenuItem::Kind kind;
        GUIActor* button;
        GUIActor* parts; ///< What is drawn on the button.
    };

    void AddTile(const MainMenuItem& item, glm::vec2 corner);
    void LoadPicture(const MainMenuItem& item, GUIActor& picture);

    ScrollWindow& m_window;
    std::unique_ptr<GUIActor> m_templates;
    const PresentationLibrary& m_presentations;
    std::vector<Tile> m_tiles;
    ThumbnailLoader m_thumbnails;
    bool m_isGrid = false;
};

/// A name as a label's text: free of markup, and cut short if it is wider than that many points in the style.
std::string FitName(const std::string& name, int style, float width);
