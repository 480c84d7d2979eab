#pragma once

#include "foundation/molecules/molecule.h"

#include <map>

/// Which atoms of each kind of residue are bonded. Never changes once built, so any thread may read it.
///
/// It is stored as two files. The header has 12 bytes per residue: the name (3), one unused, and as 32-bit numbers the
/// offset and the count of its atoms in the body. There an atom is its name (4), a count (1) and that many names.
class HetDictionary
{
public:
    /// That of the data archive, read at the first call; empty if the archive has none.
    static const HetDictionary& GetInstance();

    /// Entries that reach outside the body are cut short.
    HetDictionary(std::string_view header, std::string_view body);

    /// Appends the bonds of which the residue has both atoms. False if its kind is unknown.
    bool AddResidueBonds(Residue& residue) const;

private:
    using AtomPairs = std::vector<std::pair<FixedName<4>, FixedName<4>>>;

    static AtomPairs ReadBonds(std::string_view atoms, uint32_t atomCount);

    std::map<FixedName<3>, AtomPairs> m_residues;
};
