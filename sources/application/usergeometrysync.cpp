/*
 * Turns freshly added vertices into text for the session, and turns the text of other users back
 * into vertices. On the way out, tools append groups to one pending string, which is handed to the
 * client and emptied once a frame. On the way in, the slots of the shared world state are filtered
 * by who is present, then parsed into the same geometry renderer that the local tools use.
 * Replaying and applying need the constructor that takes a renderer, since both dereference it
 * unchecked.
 */
#include "application/usergeometrysync.h"

#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "statesync/worldstate.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <charconv>
#include <cmath>
#include <map>
#include <ranges>

namespace
{
// The keys must match the letters that the Record methods of the class pass on. A new primitive
// needs an entry here as well as its letter there.
const std::map<std::string_view, void (GeometryRenderer::*)()> k_commits = {{"l", &GeometryRenderer::CommitLines},
                                                                            {"p", &GeometryRenderer::CommitPoints},
                                                                            {"c", &GeometryRenderer::CommitCylinders},
                                                                            {"s", &GeometryRenderer::CommitSpheres}};

/// A run of separators counts as one.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    // The pieces point into `text`, which must outlive them. "a;;b;" gives "a" and "b".
    std::vector<std::string_view> pieces;
    for (const auto piece : std::views::split(text, separator))
    {
        if (!piece.empty())
            pieces.emplace_back(piece.begin(), piece.end());
    }
    return pieces;
}

template <class T>
bool ParseNumber(std::string_view text, T& value)
{
    // from_chars does not skip leading blanks itself. For text that is all blanks the search
    // returns npos, which min turns into the full length, so nothing is left and parsing fails.
    text.remove_prefix(std::min(text.find_first_not_of(" \t"), text.size()));
    // from_chars accepts "inf" and "nan", hence the extra check. A number out of range for T fails
    // through the error code.
    return std::from_chars(text.begin(), text.end(), value).ec == std::errc() && std::isfinite(value);
}

bool AddVertex(GeometryRenderer& renderer, std::string_view record)
{
    const std::vector<std::string_view> fields = Split(record, ',');
    if (fields.size() != 8)
        return false;

    glm::vec4 sphere;
    glm::ivec4 color;
    for (int i = 0; i < 4; ++i)
    {
        // One pass reads both halves: field i is a position or size, field 4 + i a colour channel.
        // Nothing reaches the renderer until all eight have parsed.
        if (!ParseNumber(fields[i], sphere[i]) || !ParseNumber(fields[4 + i], color[i]))
            return false;
    }
    // The mask keeps the low byte of each channel, so 256 becomes 0 and -1 becomes 255.
    renderer.AddVertex(glm::vec3(sphere), sphere.w, color & 0xFF);
    return true;
}
} // namespace

void UserGeometrySync::Record(char keyword)
{
    if (!m_geometry)
        return;

    // Has to run before the commit, because it reads what is still uncommitted. One red point
    // gives "1.000,2.000,3.000,0.500,255,0,0,255;p:".
    for (const auto& [position, size, color] : m_geometry->GetUncommittedVertices())
    {
        m_pending += ZR::Format("%.3f,%.3f,%.3f,%.3f,%d,%d,%d,%d;", position.x, position.y, position.z, size, color.r,
                                color.g, color.b, color.a);
    }
    m_pending += {keyword, ':'};
}

void UserGeometrySync::Send()
{
    MultiplayerClient& client = *m_session.client;
    if (client.IsActiveState())
        client.UpdateUserGeometry(m_pending);
    // Cleared even when nothing was sent, or the text would pile up outside a session and go out
    // in one burst later.
    m_pending.clear();
}

void UserGeometrySync::Replay()
{
    const MultiplayerClient& client = *m_session.client;
    // A narration replays its narrator, slot 0, whoever that slot is now.
    const bool isReplaying = m_narration->IsReplaying();
    if (client.GetState() != MultiplayerClient::Connected && client.GetState() != MultiplayerClient::Paused &&
        !isReplaying)
        return;

    const auto geometry = m_session.world->m_buffer.GetSlot(StateSync::Sections::UserGeometry);
    for (size_t slot = 0; slot < std::min<size_t>(geometry.size(), StateSync::k_userSlotCount); ++slot)
    {
        const bool isNarrator = isReplaying && slot == 0;
        // The user's own slot is skipped, as its geometry is already drawn locally. The client
        // slots are a bit mask: with 5 (binary 101) and user id 0, slot 2 alone is applied.
        if (isNarrator || (int(slot) != client.GetUserId() && (client.GetClientSlots() >> slot & 1)))
            Apply(geometry[slot]);
    }
}

void UserGeometrySync::Apply(const std::string& geometry)
{
    GeometryRenderer& renderer = *m_geometry;
    for (const std::string_view group : Split(geometry, ':'))
    {
        // Splits "record;record;l" after its last semicolon. With no semicolon, rfind gives npos,
        // and adding 1 wraps to 0, so the whole group is taken as the keyword.
        const size_t keywordStart = group.rfind(';') + 1;
        for (const std::string_view record : Split(group.substr(0, keywordStart), ';'))
        {
            if (!AddVertex(renderer, record))
            {
                QZERROR("Bad vertex while parsing user geometry string.");
                // Leaves the record loop but not the group: the vertices added before the bad one
                // are still committed below.
                break;
            }
        }
        if (const auto commit = k_commits.find(group.substr(keywordStart)); commit != k_commits.end())
            (renderer.*commit->second)();
    }
}
