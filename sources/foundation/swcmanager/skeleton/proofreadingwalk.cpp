/*
 * Follows a proofreader through the contracted skeleton and marks the vertices between its nodes.
 * Rebuild turns the result of ContractSkeleton into entries and indexes them by parent node. Visit
 * and TakeBackLastVisit then walk from a node back to its parent node, setting or clearing marks
 * in the shared skeleton, and update the ready flags of the nodes beyond. Visit also fills a
 * history for taking back and a stack from which NextToVisit picks. Restart has to run before
 * ReplayVisits, so that the replayed ids find their entries.
 */
#include "foundation/swcmanager/skeleton/proofreadingwalk.h"

#include "foundation/swcmanager/skeleton/contractedgraph.h"
#include "online/http/urlresponse.h"
#include "zrframework/zrlog.h"

#include <json/json.h>

#include <algorithm>

void ProofreadingWalk::Restart()
{
    // Cleared before Rebuild, which would otherwise carry the visited flags of the old entries
    // over to equal ids.
    m_entries.clear();
    m_nodesToVisit.clear();
    m_visitHistory.clear();
    m_visitedCount = 0;
    Rebuild();
}

/// A root is ready while it is not visited, any other node once its parent node is visited and it is not.
void ProofreadingWalk::Rebuild()
{
    std::map<int64_t, Entry> entries;
    for (const auto& [id, link] : ContractSkeleton(m_skeleton))
    {
        const auto before = m_entries.find(id);
        entries[id] = {link.parentVertex, link.parentNode, before != m_entries.end() && before->second.isVisited};
    }
    m_entriesByParentNode.clear();
    // A second pass, because a parent may have a larger id than its child and its visited flag
    // must be known first. m_entries is replaced only at the end, as the first pass still looks up
    // the old visits in it.
    for (auto& [id, entry] : entries)
    {
        const auto parent = entries.find(entry.parentNode);
        const bool parentVisited = entry.parentNode == -1 || (parent != entries.end() && parent->second.isVisited);
        entry.isReady = !entry.isVisited && parentVisited;
        m_entriesByParentNode.emplace(entry.parentNode, id);
    }
    m_entries = std::move(entries);
}

bool ProofreadingWalk::IsRoot(int64_t id) const
{
    const auto found = m_entries.find(id);
    return found != m_entries.end() && found->second.parentNode == -1;
}

ProofreadingWalk::Entry& ProofreadingWalk::EntryOf(int64_t id)
{
    const auto [entry, isNew] = m_entries.try_emplace(id);
    // A new entry has parent node 0 and is indexed under it, which keeps the index in step with
    // m_entries.
    if (isNew)
        m_entriesByParentNode.emplace(entry->second.parentNode, id);
    return entry->second;
}

void ProofreadingWalk::SetMark(int64_t id, bool marked)
{
    if (SWCP::Vertex* vertex = m_skeleton.Find(id))
        vertex->visited = marked;
}

bool ProofreadingWalk::IsMarked(int64_t id) const
{
    const SWCP::Vertex* vertex = m_skeleton.Find(id);
    return vertex && vertex->visited;
}

void ProofreadingWalk::Visit(int64_t id)
{
    if (const auto found = m_entries.find(id); found != m_entries.end())
    {
        if (!found->second.isVisited)
            ++m_visitedCount;
        found->second.isVisited = true;
        found->second.isReady = false;
    }

    const Entry entry = EntryOf(id);
    // Take a chain 1-2-3-4 with root 1 and leaf 4, whose parent vertex is 3. Visit(4) marks 4,
    // jumps to 3, then goes to 2, as 4 is already marked, and stops at 1. A root has parent node
    // -1, skips the loop and marks just itself.
    int64_t stop = entry.parentNode;
    int64_t at = id;
    while (at != stop && stop != -1)
    {
        SetMark(at, true);
        if (at == id)
        {
            at = entry.parentVertex;
            continue;
        }
        const std::vector<int64_t>& neighbours = m_skeleton.NeighboursOf(at);
        // The parent node is usually marked from its own visit, so it has to be accepted
        // explicitly or the walk would not reach it.
        const auto next = std::ranges::find_if(neighbours, [&](int64_t n) { return !IsMarked(n) || n == stop; });
        if (next == neighbours.end())
        {
            // A leaf whose only neighbour is marked ends the walk; so does a vertex with nowhere left to go.
            if (neighbours.size() == 1)
                stop = -1;
            break;
        }
        at = *next;
    }
    // The loop ends on reaching the parent node without marking it, so that is done here.
    SetMark(at, true);

    const auto [first, last] = m_entriesByParentNode.equal_range(id);
    for (auto child = first; child != last; ++child)
    {
        Entry& node = m_entries[child->second];
        if (!node.isVisited)
            node.isReady = true;
    }
    // Only vertices with more than two neighbours are stacked, as others offer no choice of
    // branch.
    if (m_skeleton.NeighboursOf(id).size() > 2)
        m_nodesToVisit.push_back(id);
    m_visitHistory.push_back(id);
}

bool ProofreadingWalk::TakeBackLastVisit()
{
    if (m_visitHistory.empty() || IsRoot(m_visitHistory.back()))
        return false;

    const int64_t id = m_visitHistory.back();
    m_visitHistory.pop_back();
    m_nodesToVisit.push_back(id);
    Entry& entry = EntryOf(id);
    entry.isReady = true;
    entry.isVisited = false;

    const int64_t stop = entry.parentNode;
    // Runs the path of Visit backwards by following marked vertices. In the chain 1-2-3-4 it
    // clears 4, 3 and 2 but ends before clearing 1, which belongs to the parent's own visit.
    for (int64_t at = id; at != stop;)
    {
        SetMark(at, false);
        if (at == id)
        {
            at = entry.parentVertex;
            continue;
        }
        const std::vector<int64_t>& neighbours = m_skeleton.NeighboursOf(at);
        const auto next = std::ranges::find_if(neighbours, [&](int64_t n) { return IsMarked(n) || n == stop; });
        if (next == neighbours.end())
            break;
        at = *next;
    }

    const auto [first, last] = m_entriesByParentNode.equal_range(id);
    for (auto child = first; child != last; ++child)
        m_entries[child->second].isReady = false;
    return true;
}

bool ProofreadingWalk::IsReady(int64_t id) const
{
    const auto found = m_entries.find(id);
    return found != m_entries.end() && found->second.isReady;
}

int64_t ProofreadingWalk::NextToVisit()
{
    // The id returned stays on the stack, so a branch point is offered again until its neighbours
    // are all marked. Finished ones are dropped on the way.
    while (!m_nodesToVisit.empty())
    {
        const int64_t id = m_nodesToVisit.back();
        if (std::ranges::any_of(m_skeleton.NeighboursOf(id), [&](int64_t n) { return !IsMarked(n); }))
            return id;
        m_nodesToVisit.pop_back();
    }
    return -1;
}

std::string ProofreadingWalk::FormatVisits() const
{
    Json::Value root;
    // Stays null without visits, which ReplayVisits accepts as nothing to do; the first append
    // turns it into an array.
    root["visitedNodes"] = Json::Value::null;
    for (const auto& [id, entry] : m_entries)
    {
        if (!entry.isVisited)
            continue;
        Json::Value node;
        node["id"] = Json::Int64(id);
        root["visitedNodes"].append(node);
    }
    return Json::StyledWriter().write(root);
}

bool ProofreadingWalk::ReplayVisits(const std::string& document)
{
    Json::Value root;
    if (!WebUtils::ParseJson(document, root) || !root.isObject())
        return false;

    const Json::Value& visited = root["visitedNodes"];
    if (!visited.isArray() || visited.empty())
        return true;
    Print(LogInfo, "loading: visitedNodes");
    for (const Json::Value& node : visited)
        Visit(node.isObject() && node["id"].isIntegral() ? node["id"].asInt64() : 0);
    return true;
}
