/*
 * Runs imports and exports of meshes, on the calling thread or on one of its own, and reports
 * their progress. Each run goes from Begin through a BeginItem per file to End, which sets the
 * progress to 100 on success, failure and cancellation alike. The name and the item counts are
 * shared under the mutex, the progress and the cancel flag are atomic, and the line counts belong
 * to whichever thread does the work.
 */
#include "foundation/meshset/formats/meshtransfer.h"

#include "foundation/meshset/formats/meshfiles.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <charconv>

namespace
{
constexpr float k_finished = 100;
/// Whoever reads 100 takes the work to be over, so that is kept for the very end.
constexpr float k_almostFinished = 99.9f;
// Cancellation is looked at and progress updated once per this many lines.
constexpr size_t k_linesPerWrite = 4096;
constexpr int k_decimals = 6;

/// One line of OBJ text: a letter and three numbers.
template <class Vector, class... Format>
void AppendLine(std::string& text, char letter, const Vector& numbers, Format... format)
{
    text += letter;
    for (int i = 0; i < 3; ++i)
    {
        char digits[64];
        text += ' ';
        // to_chars ignores the locale, so the decimal point is a dot. The longest float has a
        // sign, 39 digits, a point and 6 decimals, 47 characters in all, which fits.
        text.append(digits, std::to_chars(digits, std::end(digits), numbers[i], format...).ptr);
    }
    text += '\n';
}
} // namespace

bool MeshTransfer::ImportMeshes(const Names& paths)
{
    Begin(paths.size());
    bool isEveryFileImported = true;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Looked at between files: a file being loaded is finished first, and meshes stored before
        // the cancel stay.
        if (m_isCancelled)
            return End(false);
        BeginItem(paths[i]);
        // `&=` does not short-circuit, so Import runs even after an earlier failure.
        isEveryFileImported &= Import(paths[i]);
        SetProgress(i + 1, paths.size());
    }
    return End(isEveryFileImported);
}

bool MeshTransfer::Import(const std::string& path)
{
    Print(LogInfo, "%s", path.c_str());
    try
    {
        const MeshFiles::Loader load = MeshFiles::FindLoader(path);
        if (!load)
            throw std::runtime_error("It is of no kind of mesh file that can be imported.");
        const MeshFiles::Model model = load(path);
        if (model.attributes.indices.empty())
            throw std::runtime_error("It holds no triangles.");
        const MeshGeometry geometry = MeshGeometry::FromAttributes(model.attributes);
        if (!m_store.StoreNewMesh(MeshFiles::GetMeshName(path), geometry, model.materials))
            throw std::runtime_error("The project cannot be written to.");
        return true;
    }
    catch (const std::exception& error)
    {
        QZWARNING("%s (%s was not imported)", error.what(), path.c_str());
        return false;
    }
}

bool MeshTransfer::ExportMeshes(const Names& names, const Names& paths)
{
    Begin(paths.size());
    if (names.empty())
        return End(true);

    try
    {
        if (names.size() != paths.size())
            throw std::runtime_error("each mesh needs one path");
        // The total is summed before anything is written, so progress runs once over the whole
        // export instead of restarting for each mesh.
        for (const std::string& name : names)
        {
            const glm::u64vec2 sizes(m_store.GetSizes(name));
            m_linesTotal += sizes.x + sizes.y;
        }
        for (size_t i = 0; i < names.size(); ++i)
        {
            BeginItem(paths[i]);
            if (!Export(names[i], paths[i]))
                return End(false);
        }
        return End(true);
    }
    catch (const std::exception& error)
    {
        QZERROR("Could not export meshes: %s", error.what());
        return End(false);
    }
}

bool MeshTransfer::Export(const std::string& name, fs::path path)
{
    if (path.has_extension())
        path.replace_extension(".obj");
    // A bare file name has no parent path until it is made absolute.
    if (!fs::is_directory(fs::absolute(path).parent_path()))
        throw std::runtime_error("the folder of " + path.string() + " does not exist");

    const std::optional<MeshGeometry> mesh = m_store.LoadGeometry(name);
    if (!mesh)
        throw std::runtime_error("there is no mesh named \"" + name + '"');
    return ZR::ReplaceFile(path, [&](ZR::FileHandle& file) { return WriteOBJ(*mesh, file); });
}

bool MeshTransfer::WriteOBJ(const MeshGeometry& mesh, ZR::FileHandle& file)
{
    const size_t vertexCount = mesh.GetVertexCount();
    const size_t lineCount = vertexCount + mesh.GetIndexCount() / 3;
    std::string text;
    for (size_t line = 0; line < lineCount;)
    {
        text.clear();
        for (const size_t end = std::min(lineCount, line + k_linesPerWrite); line < end; ++line, ++m_linesDone)
        {
            if (line < vertexCount)
            {
                AppendLine(text, 'v', mesh.GetPosition(line), std::chars_format::fixed, k_decimals);
                continue;
            }
            const size_t i = 3 * (line - vertexCount);
            // OBJ counts vertices from 1.
            AppendLine(text, 'f', glm::uvec3(mesh.GetIndex(i), mesh.GetIndex(i + 1), mesh.GetIndex(i + 2)) + 1u);
        }
        // False tells ReplaceFile that the text is incomplete.
        if (m_isCancelled || !file.Write(text.data(), text.size()))
            return false;
        SetProgress(m_linesDone, m_linesTotal);
    }
    return true;
}

void MeshTransfer::ImportMeshesAsync(Names paths)
{
    // Assigning an empty jthread joins the running one, so Begin does not reset values that are
    // still in use.
    m_thread = {};
    // ImportMeshes calls Begin again, but without this call a watcher could still read the 100 of
    // the previous run before the thread starts.
    Begin(paths.size());
    m_thread = std::jthread([this, paths = std::move(paths)] { ImportMeshes(paths); });
}

void MeshTransfer::ExportMeshesAsync(Names names, Names paths)
{
    m_thread = {};
    Begin(paths.size());
    m_thread = std::jthread([this, names = std::move(names), paths = std::move(paths)] { ExportMeshes(names, paths); });
}

std::string MeshTransfer::GetIOName()
{
    const std::lock_guard lock(m_mutex);
    return m_itemName;
}

std::pair<int, int> MeshTransfer::GetIOItemizedProgress()
{
    const std::lock_guard lock(m_mutex);
    return {m_itemsBegun, m_itemCount};
}

void MeshTransfer::Begin(size_t itemCount)
{
    const std::lock_guard lock(m_mutex);
    m_itemName.clear();
    m_itemsBegun = 0;
    m_itemCount = int(itemCount);
    // Not covered by the mutex: the asynchronous calls join the old thread before this and start
    // the new one after it.
    m_linesDone = m_linesTotal = 0;
    m_progress = 0;
}

void MeshTransfer::BeginItem(const std::string& path)
{
    const std::lock_guard lock(m_mutex);
    m_itemName = MeshFiles::GetMeshName(path);
    ++m_itemsBegun;
}

void MeshTransfer::SetProgress(uint64_t done, uint64_t total)
{
    // A total of 0 would divide by zero, so the progress is left as it is.
    if (total != 0)
        m_progress = std::min(k_finished * float(done) / float(total), k_almostFinished);
}

bool MeshTransfer::End(bool result)
{
    // Cleared here and not in Begin, so a cancel that arrives before the new thread has started is
    // not lost. It comes before the 100, so whoever reads that finds the flag already reset.
    m_isCancelled = false;
    m_progress = k_finished;
    return result;
}
