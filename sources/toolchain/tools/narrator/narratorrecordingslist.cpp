// The narrator menu's browser: one folder of the narration library with its sub-folders and recordings, then the
// presentations.

#include "core.h"
#include "datalibraries/narrationlibrary.h"
#include "datalibraries/presentationlibrary.h"
#include "datalibraries/volumelibrary.h"
#include "presentations/presentationmanager.h"
#include "projects/voxelproject/voxelproject.h"
#include "toolchain/tool.h"
#include "toolchain/tools/narrator/narratortoolmenuhandler.h"
#include "zrframework/zrgui/zrguiactor.h"
#include "zrframework/zrgui/zrguianchors.h"
#include "zrframework/zrgui/zrguilabel.h"
#include "zrframework/zrgui/zrguiloader.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <map>

namespace fs = boost::filesystem;

namespace
{
// Recording names carry no extension; it is appended to find a recording's file in the library.
constexpr const char* k_extension = ".qzn";
constexpr const char* k_openIcon = "ButtonIconOpen";
constexpr const char* k_closedIcon = "ButtonIconClosed";
/// How far a folder's label and a sub-folder's button stand in, in percent of the row.
constexpr float k_folderLabelIndent = 15, k_subfolderIndent = 3;
constexpr int k_itemFontStyle = 1;
constexpr float k_selectedShade = 0.9f;

struct Entry
{
    bool isFolder;
    std::string text; ///< The folder's path, or the recording's name.
};

/// What each row of the template is, found by name.
struct Row
{
    std::unique_ptr<GUIActor> root;
    // Points, like the label, into the tree that root owns, so it stays valid when AddRow moves
    // that tree into the list.
    GUIActor* button;
    Label* label;
};

// Titles the library's root folder "Narrations" and another folder by the last part of its path,
// so "a/b" shows as "b".
std::string GetFolderTitle(const fs::path& folder)
{
    const std::string name = folder.filename().string();
    return name == NarratorToolMenuHandler::k_rootFolder ? "Narrations" : name;
}

// True only for a direct child: with the folder "a", "a/b" passes and "a/b/c" does not. The paths
// are compared as text, so both must be spelled alike.
bool HasParent(const fs::path& path, const fs::path& folder) { return path.parent_path().string() == folder.string(); }
} // namespace

namespace
{
/// A row from the template, or none if it lacks a part that rows need, which is logged once.
std::optional<Row> MakeRow(const GUIActor& rowTemplate, float top)
{
    Row row{rowTemplate.CloneTree(), nullptr, nullptr};
    row.button = row.root->FindActor("Button");
    row.label = row.root->FindActor<Label>("ButtonLabel");
    if (!row.button || !row.label)
    {
        // Static, so the flag outlives the call: exchange sets it and returns the old value, which
        // lets the first failure through and keeps later rows and rebuilds silent.
        static bool s_reported = false;
        if (!std::exchange(s_reported, true))
            QZERROR("The narrator's row template lacks its \"Button\" or its \"ButtonLabel\".");
        return std::nullopt;
    }
    row.button->SetParameter(GUIAnchorKind::Top, GUIAnchorUnit::Points, top);
    return row;
}

/// Keeps one of the two folder icons: the open one for an open folder.
void ShowFolderIcon(Row& row, bool open) { row.root->DetachActor(open ? k_closedIcon : k_openIcon); }

// For the rows of recordings and presentations, as the template brings both icons.
void RemoveFolderIcons(Row& row)
{
    row.root->DetachActor(k_openIcon);
    row.root->DetachActor(k_closedIcon);
}

void SetFolderLabel(Row& row, const std::string& text)
{
    row.label->SetText(text, false);
    row.label->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, k_folderLabelIndent);
}

void SetAction(Row& row, const std::string& action, const std::string& argument)
{
    row.button->SetAction(action);
    row.button->SetArgument(argument);
}

void Highlight(Row& row)
{
    row.button->SetColor(GUILoader::GetInstance().GetColorVariable("Accent") * k_selectedShade);
}

/// A row's button is named after its place, as "Button_2".
void AddRow(GUIActor& list, Row& row)
{
    // The place is the child count before this row is added, so the first row of an emptied list
    // gets "_0". The row's root is null after the move below; its button and label pointers are
    // not.
    row.button->SetName(row.button->GetName() + "_" + std::to_string(list.GetChildCount()));
    list.AddChild(std::move(row.root));
}
} // namespace

// Empties the list and lays it out afresh from the folder shown, the two open flags, the filter
// and the selection. The sections share one running offset, top, so they must be called in the
// order in which they are to appear. Without the list or the row template the old content stays as
// it is.
void NarratorToolMenuHandler::RebuildList()
{
    GUIActor* list = m_menu->FindActor(RecordingList::k_list);
    if (!list || !m_buttonTemplate)
        return;
    // Unsubscribed while the old rows still exist. SubscribeItems has to wait until the last new
    // row is in the list.
    list->Unsubscribe();
    list->DeleteChildren();

    float top = 0;
    if (std::optional<Row> row = MakeRow(*m_buttonTemplate, top))
    {
        SetFolderLabel(*row, GetFolderTitle(m_currentFolder));
        ShowFolderIcon(*row, m_narrationFolderOpen);
        SetAction(*row, "narration_rootfolder", m_currentFolder.string());
        row->button->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Points, 0);
        row->button->SetParameter(GUIAnchorKind::Right, GUIAnchorUnit::Points, 0);
        AddRow(*list, *row);
    }
    top += k_rowHeight;
    if (m_narrationFolderOpen)
        AddNarrationRows(*list, top);
    AddPresentationRows(*list, top);

    // By now top is the height of all the sections: with both folders closed, two times
    // k_rowHeight.
    RecordingList::FitToRows(*list, top);
    SubscribeItems(*list, *GetCore().GetEventManager(), m_tool->IsRightHand());
}

/// The folders and recordings of the folder shown, in the library's order; a recording that shares its place with a
/// folder takes it.
void NarratorToolMenuHandler::AddNarrationRows(GUIActor& list, float& top)
{
    NarrationLibrary& library = *GetCore().GetNarrationLibrary();
    const std::vector<std::string> names = Player().GetRecordingNames();
    // Keyed by the library's index, so that the loop below runs in the library's order, whatever
    // order the player lists the names in.
    std::map<int, Entry> entries;
    for (const fs::path& folder : library.GetFolders())
        if (HasParent(folder, m_currentFolder))
            entries[library.GetIndexByPath(folder)] = {true, folder.string()};
    for (const std::string& name : names)
    {
        const fs::path path = library.GetPathFromFilename(name + k_extension);
        if (HasParent(path, m_currentFolder))
            entries[library.GetIndexByPath(path)] = {false, name};
    }

    for (const auto& [index, entry] : entries)
    {
        // Only recordings are filtered; a sub-folder is listed whatever it contains.
        if (!entry.isFolder && m_filterOpenedProjects && !UsesOpenProject(entry.text))
            continue;
        std::optional<Row> row = MakeRow(*m_buttonTemplate, top);
        // Every row comes from the same template, so the next one would fail too.
        if (!row)
            return;
        if (entry.isFolder)
        {
            SetFolderLabel(*row, fs::path(entry.text).filename().string());
            ShowFolderIcon(*row, false);
            SetAction(*row, "narration_subfolder", entry.text);
            row->button->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Relative, k_subfolderIndent);
            row->button->SetParameter(GUIAnchorKind::Right, GUIAnchorUnit::Points, 0);
        }
        else
        {
            // With nothing selected, the player's last listed name is taken, whatever folder it
            // lies in. The list holds at least this entry's name, so back() is valid. This comes
            // before the comparison below, so that the chosen row can be highlighted in the same
            // pass.
            if (m_selectedName.empty())
            {
                m_selectedName = names.back();
                m_selectedIsPresentation = false;
            }
            RemoveFolderIcons(*row);
            SetAction(*row, "selected_recording", entry.text);
            row->label->SetText(entry.text, k_itemFontStyle, false);
            // The kind is compared as well as the name, since a presentation may be called the
            // same as a recording.
            if (entry.text == m_selectedName && !m_selectedIsPresentation)
                Highlight(*row);
        }
        AddRow(list, *row);
        top += k_rowHeight;
    }
}

// Adds the heading, which stays when the folder is closed, then a row per library file that passes
// the filter. As the narrations are laid out first, a recording shown there takes an empty
// selection before a presentation can.
void NarratorToolMenuHandler::AddPresentationRows(GUIActor& list, float& top)
{
    if (std::optional<Row> row = MakeRow(*m_buttonTemplate, top))
    {
        SetFolderLabel(*row, "Presentations");
        ShowFolderIcon(*row, m_presentationsOpen);
        SetAction(*row, "presentation_folder", "");
        row->button->SetParameter(GUIAnchorKind::Left, GUIAnchorUnit::Points, 0);
        row->button->SetParameter(GUIAnchorKind::Right, GUIAnchorUnit::Points, 0);
        AddRow(list, *row);
    }
    top += k_rowHeight;
    if (!m_presentationsOpen)
        return;

    PresentationManager& presentations = *GetCore().GetPresentationManager();
    const std::vector<fs::path> files = GetCore().GetPresentationLibrary()->GetFiles();
    for (const fs::path& file : files)
    {
        // The file name without folder and extension serves as label, as action argument and as
        // the name compared with the selection.
        const std::string stem = file.stem().string();
        // The library's files lie in the program data, where the manager also reads them to play them.
        if (m_filterOpenedProjects &&
            !UsesOpenProject(presentations.ReadPresentationFile(file, ZR::Location::ProgramData)))
            continue;
        if (m_selectedName.empty())
        {
            m_selectedName = files.back().stem().string();
            m_selectedIsPresentation = true;
        }
        std::optional<Row> row = MakeRow(*m_buttonTemplate, top);
        if (!row)
            return;
        RemoveFolderIcons(*row);
        SetAction(*row, "selected_presentation", stem);
        row->label->SetText(stem, k_itemFontStyle, false);
        if (stem == m_selectedName && m_selectedIsPresentation)
            Highlight(*row);
        AddRow(list, *row);
        top += k_rowHeight;
    }
}

// Holds two entries, the current project's name and then the attached one's; a project that is not
// open leaves an empty string in its place.
std::vector<std::string> NarratorToolMenuHandler::GetOpenProjectNames() const
{
    const VoxelProject* current = GetCore().GetCurrentProject();
    const VoxelProject* attached = GetCore().GetAttachedProject();
    return {current ? current->GetProjectName() : std::string(), attached ? attached->GetProjectName() : std::string()};
}

/// A recording that needs no project does not pass.
bool NarratorToolMenuHandler::UsesOpenProject(const std::string& recording) const
{
    const std::vector<std::string> open = GetOpenProjectNames();
    const std::vector<std::string> required = Player().GetRecordingRequiredProjects(recording);
    // One match is enough: a recording that requires "A" and "B" passes with only "B" open.
    return std::ranges::any_of(required, [&](const std::string& name) { return std::ranges::count(open, name) > 0; });
}

/// A presentation passes when one of its projects is in the volume library under the name of an open project.
bool NarratorToolMenuHandler::UsesOpenProject(const PresentationFile& presentation) const
{
    const std::vector<std::string> open = GetOpenProjectNames();
    const VolumeLibrary& volumes = *GetCore().GetVolumeLibrary();
    return std::ranges::any_of(presentation.projects, [&](const PresentationFile::NarrationProject& project) {
        const std::string name = volumes.GetProjectByHash(project.hash).name;
        // An empty name must not count, as it would match the empty string that
        // GetOpenProjectNames gives for a project that is not open.
        return !name.empty() && std::ranges::count(open, name) > 0;
    });
}
