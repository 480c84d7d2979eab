#pragma once

#include "foundation/molecules/moleculereader.h"

#include <set>
#include <unordered_map>

/// Reads the ATOM, HETATM and CONECT records of Protein Data Bank text. All models of a file are merged.
class PDBReader : public MoleculeReader
{
private:
    bool ReadFile(const std::string& path) override;
    bool ReadAtom(std::string_view line);
    void ReadBonds(std::string_view line);

    /// The first atom of each serial number.
    std::unordered_map<int64_t, Atom> m_atomsBySerial;
    std::set<std::pair<int64_t, int64_t>> m_bondedSerials;
};
