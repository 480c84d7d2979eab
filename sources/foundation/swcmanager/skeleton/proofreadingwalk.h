#pragma once

#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// The walk of a proofreader over a skeleton, from branch point to branch point. A visit marks the vertices from a
/// branch point back to where the walk came from, in the vertices' `visited` flags of the skeleton it was given, which
/// must outlive it; the branch points beyond become ready. Visits can be taken back, saved and replayed.
class ProofreadingWalk
{
public:
    /// A branch point of the walk.
    struct Entry
    {
        int64_t parentVertex = 0;
        int64_t parentNode = 0;
        bool isVisited = false;
        bool isReady = false;
    };

    explicit ProofreadingWalk(SkeletonGraph& skeleton) : m_skeleton(skeleton) {}

    void Visit(int64_t id);
    /// Undoes the last visit, unless there is none or it was of a root. False then.
    bool TakeBackLastVisit();
    bool IsReady(int64_t id) const;
    /// The next branch point with an unmarked neighbour, or -1.
    int64_t NextToVisit();
    bool IsMarked(int64_t id) const;

    /// The visits as the proofread file holds them, and their replay. A replay of a file that is not JSON changes
    /// nothing and is false.
    std::string FormatVisits() const;
    bool ReplayVisits(const std::string& document);

    const std::map<int64_t, Entry>& GetEntries() const { return m_entries; }
    int GetVisitedCount() const { return m_visitedCount; }
    const std::vector<int64_t>& GetNodesToVisit() const { return m_nodesToVisit; }
    const std::vector<int64_t>& GetVisitHistory() const { return m_visitHistory; }

private:
    Entry& EntryOf(int64_t id);
    void SetMark(int64_t id, bool marked);

    SkeletonGraph& m_skeleton;
    std::map<int64_t, Entry> m_entries;
    /// The entries by their `parentNode`, so that a visit finds its children at once.
    std::multimap<int64_t, int64_t> m_entriesByParentNode;
    std::vector<int64_t> m_nodesToVisit;
    std::vector<int64_t> m_visitHistory;
    int m_visitedCount = 0;
};
