/*
 * Keeps the order of a library's entries as a map from path to position, and stores that map in a
 * JSON index file. ListFolder is where the map meets the disk: it gives whatever lies in a folder
 * a position before siblings are sorted or shifted. Register puts one entry into the map and into
 * either the file or the folder list. Changes to the disk come first, then those in memory, then
 * Save. A move to another place takes two calls, Rename and then FinishMove.
 */
#include "datalibraries/storage/librarytree.h"

#include "datalibraries/storage/libraryfiles.h"
#include "zrframework/zrlog.h"

#include <json/value.h>

#include <algorithm>
#include <limits>

using LibraryFiles::Locate;

namespace
{
/// Positions stay below this, so that shifting one cannot overflow.
constexpr int k_lastPosition = std::numeric_limits<int>::max() / 2;

bool IsAtOrBelow(const fs::path& entry, const fs::path& folder)
{
    // The slash keeps a neighbour out: "a/b2" starts with "a/b", but not with "a/b/".
    return entry == folder || entry.string().starts_with(folder.string() + '/');
}

int ClampPosition(int position) { return std::clamp(position, -k_lastPosition, k_lastPosition); }
} // namespace

std::vector<IndexedPath> ReadIndex(const Json::Value& document)
{
    std::vector<IndexedPath> lines;
    for (const Json::Value& line : document)
        lines.push_back({line["path"].asString(), line["index"].asInt()});
    return lines;
}

Json::Value WriteIndex(const std::vector<IndexedPath>& lines)
{
    // Stays null when there are no lines, since append is what turns it into an array; ReadIndex
    // gets no lines from a null.
    Json::Value document;
    for (const IndexedPath& line : lines)
    {
        Json::Value& object = document.append(Json::objectValue);
        object["path"] = line.path;
        object["index"] = line.index;
    }
    return document;
}

void LibraryTree::Reload()
{
    const fs::path file = Locate(m_layout.indexFile);
    // Filled before the tree is emptied, so that an index that cannot be read costs no entry in
    // memory.
    std::vector<IndexedPath> lines;
    const auto read = [&](const Json::Value& document) { lines = ReadIndex(document); };
    if (!LibraryFiles::IsFile(file) || !LibraryFiles::ReadJson(file, m_layout.title, read))
    {
        // Called for its side effect: ListFolder registers whatever has no position yet.
        Walk(m_layout.root, Order::ByName);
        return Save();
    }

    *this = LibraryTree(m_layout);
    // Lines are not checked against the disk, so an entry whose file is gone keeps its position.
    // Of two lines with the same path, the later one sets the position.
    for (const IndexedPath& line : lines)
    {
        if (const std::optional<fs::path> entry = Confine(line.path))
            Register(*entry, line.index);
    }
}

void LibraryTree::Save() const
{
    std::vector<IndexedPath> lines;
    for (const auto& [entry, position] : m_positions)
        lines.push_back({entry.string(), position});
    LibraryFiles::WriteJson(Locate(m_layout.indexFile), WriteIndex(lines));
}

int LibraryTree::GetPosition(const fs::path& path)
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry)
        return 0;
    if (!m_positions.contains(*entry))
        ListFolder(entry->parent_path());
    return m_positions[*entry];
}

std::optional<fs::path> LibraryTree::Confine(const fs::path& path) const
{
    return LibraryFiles::Confine(m_layout.root, path);
}

std::optional<fs::path> LibraryTree::ConfineNew(const fs::path& path) const
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry || !LibraryFiles::Exists(Locate(*entry)))
        return entry;
    QZERROR("The %s already has %s", m_layout.title, entry->c_str());
    return std::nullopt;
}

std::vector<fs::path> LibraryTree::ListFolder(const fs::path& folder)
{
    std::vector<fs::path> entries;
    // Two passes, because a new name may sort before a known one. With b at 0 and c at 1 the first
    // pass makes this 2, so a new a gets 2 and not a position already taken.
    int next = 0;
    for (const std::string& name : LibraryFiles::List(Locate(folder)))
    {
        if (const auto found = m_positions.find(entries.emplace_back(folder / name)); found != m_positions.end())
            next = std::max(next, found->second + 1);
    }
    for (const fs::path& entry : entries)
    {
        if (!m_positions.contains(entry))
            Register(entry, next++);
    }
    return entries;
}

std::vector<fs::path> LibraryTree::Walk(const fs::path& folder, Order order)
{
    std::vector<fs::path> children = ListFolder(folder);
    // Stable, so that entries with equal positions stay in the order of the listing.
    if (order == Order::ByPosition)
        std::ranges::stable_sort(children, {}, [this](const fs::path& entry) { return m_positions[entry]; });

    std::vector<fs::path> entries;
    for (const fs::path& child : children)
    {
        entries.push_back(child);
        // A link may lead back up the tree.
        if (boost::system::error_code ignored; !fs::is_symlink(Locate(child), ignored))
            std::ranges::copy(Walk(child, order), std::back_inserter(entries));
    }
    return entries;
}

void LibraryTree::Register(const fs::path& entry, int position)
{
    m_positions[entry] = ClampPosition(position);
    // A folder whose name looks like a file's counts as a folder. The disk is asked, so a moved
    // entry must be at its new place before it is registered.
    const bool isFile = m_layout.isFileName(entry) && !LibraryFiles::IsFolder(Locate(entry));
    std::vector<fs::path>& list = isFile ? m_files : m_folders;
    if (std::ranges::find(list, entry) == list.end())
        list.push_back(entry);
}

bool LibraryTree::Add(const fs::path& path)
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry || !LibraryFiles::Exists(Locate(*entry)))
        return false;

    // The index may remember an earlier file of this name.
    m_positions.erase(*entry);
    // Without its old position the entry counts as new and goes last. Climbing to the parents
    // gives folders that came with it a position too.
    for (fs::path folder = entry->parent_path(); !folder.empty(); folder = folder.parent_path())
        ListFolder(folder);
    Save();
    return true;
}

bool LibraryTree::CreateFolder(const fs::path& path)
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry || (m_positions.contains(*entry) && LibraryFiles::Exists(Locate(*entry))))
        return false;
    return LibraryFiles::CreateFolder(Locate(*entry)) && Add(*entry);
}

bool LibraryTree::Rename(const fs::path& fromPath, const fs::path& toPath)
{
    const std::optional<fs::path> from = Confine(fromPath);
    const std::optional<fs::path> to = ConfineNew(toPath);
    if (!from || !to)
        return false;

    // Gives an entry that was put there by hand a position, which the loop below can then carry
    // over.
    ListFolder(from->parent_path());
    if (!LibraryFiles::Move(Locate(*from), Locate(*to)))
        return false;

    // Loops over a copy, as the body erases and inserts. From "a/b" to "a/c", the entry "a/b/x"
    // keeps its tail "/x" and becomes "a/c/x".
    for (const auto& [entry, position] : std::map(m_positions))
    {
        if (!IsAtOrBelow(entry, *from))
            continue;
        m_positions.erase(entry);
        std::erase(m_files, entry);
        std::erase(m_folders, entry);
        Register(to->string() + entry.string().substr(from->size()), position);
    }
    Save();
    return true;
}

void LibraryTree::ShiftSiblings(const fs::path& entry, int first, int last, int step)
{
    for (const fs::path& sibling : ListFolder(entry.parent_path()))
    {
        if (int& position = m_positions[sibling]; sibling != entry && position >= first && position <= last)
            position += step;
    }
}

bool LibraryTree::FinishMove(const fs::path& fromPath, const fs::path& toPath, int position)
{
    const std::optional<fs::path> from = Confine(fromPath);
    const std::optional<fs::path> to = Confine(toPath);
    if (!from || !to || !m_positions.contains(*to))
        return false;

    // Closes the gap in the old folder, then opens one in the new. If b at 1 leaves a folder where
    // c is at 2, c drops to 1; if it enters at 1 where y is at 1, y rises to 2.
    ShiftSiblings(*from, m_positions[*to] + 1, k_lastPosition, -1);
    ShiftSiblings(*to, position, k_lastPosition, +1);
    m_positions[*to] = ClampPosition(position);
    Save();
    return true;
}

bool LibraryTree::Reorder(const fs::path& path, int oldPosition, int newPosition)
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry || oldPosition == newPosition || !LibraryFiles::Exists(Locate(*entry)))
        return false;

    // Shifts just the entries between the two places. With a, b, c, d at 0 to 3, moving d from 3
    // to 1 raises b and c to 2 and 3; moving a from 0 to 2 lowers b and c to 0 and 1.
    if (newPosition < oldPosition)
        ShiftSiblings(*entry, newPosition, oldPosition - 1, +1);
    else
        ShiftSiblings(*entry, oldPosition + 1, newPosition, -1);
    m_positions[*entry] = ClampPosition(newPosition);
    Save();
    return true;
}

bool LibraryTree::Remove(const fs::path& path)
{
    const std::optional<fs::path> entry = Confine(path);
    if (!entry || !m_positions.contains(*entry) || !LibraryFiles::Delete(Locate(*entry)))
        return false;

    // The entry's own position is still needed here, so it is erased from the map afterwards.
    ShiftSiblings(*entry, m_positions[*entry] + 1, k_lastPosition, -1);
    const auto isGone = [&](const fs::path& listed) { return IsAtOrBelow(listed, *entry); };
    std::erase_if(m_files, isGone);
    std::erase_if(m_folders, isGone);
    std::erase_if(m_positions, [&](const auto& indexed) { return isGone(indexed.first); });
    Save();
    return true;
}
