#pragma once

#include "foundation/swcmanager/skeleton/skeletongraph.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

/// The walk of a proofreader over a skeleton, from node to node of its contraction (roots, branch points and leaves). A
/// visit marks the vertices from a node back to its parent node, in the vertices' `visited` flags of the skeleton it
/// was given, which must outlive it; the nodes beyond become ready. Visits can be taken back, saved and replayed.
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

    /// For a skeleton that was loaded: contracts it afresh and forgets every visit.
    void Restart();
    /// After the skeleton's edges changed: contracts it afresh, keeping the visits of the ids that are still nodes.
    void Rebuild();

    void Visit(int64_t id);
    /// Undoes the last visit, unless there is none or it was of a root of the contraction. False then.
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
    bool IsRoot(int64_t id) const;

    SkeletonGraph& m_skeleton;
    std::map<int64_t, Entry> m_entries;
    /// The entries by their `parentNode`, so that a visit finds its children at once.
    std::multimap<int64_t, int64_t> m_entriesByParentNode;
    std::vector<int64_t> m_nodesToVisit;
    std::vector<int64_t> m_visitHistory;
    int m_visitedCount = 0;
};
