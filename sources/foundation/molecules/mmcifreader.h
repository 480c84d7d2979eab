#pragma once

#include "foundation/molecules/cif/cifparser.h"
#include "foundation/molecules/moleculereader.h"

/// Reads the atoms ("atom_site") and the connections of every kind ("struct_conn") of a PDBx/mmCIF file.
class MmcifReader : public MoleculeReader, private CifParser
{
public:
    MmcifReader();

private:
    bool ReadFile(const std::string& path) override;
    void ReadAtomSite();
    void ReadStructConn();
    void ReadRows(std::vector<ColumnBinding> bindings, const std::function<void()>& takeRow);
    void ResolveBonds();

    /// Their atoms have only a name, a sequence number and a chain.
    std::vector<Bond> m_pendingBonds;
};
