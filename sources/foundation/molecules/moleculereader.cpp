/*
 * Runs a parse from the derived reader's ReadFile, which hands over its atoms through AddAtom, to
 * the bonds within residues, which need all the atoms.
 */
#include "foundation/molecules/moleculereader.h"

#include "foundation/molecules/hetdictionary.h"
#include "zrframework/zrlog.h"

#include <set>

const Molecule* MoleculeReader::Parse(const std::string& path)
{
    m_molecule = {};
    if (IsCancelled() || !ReadFile(path))
        return nullptr;

    AddResidueBonds();
    // A cancelled AddResidueBonds returns early with only some bonds added, so the molecule must
    // not be handed out.
    if (IsCancelled())
        return nullptr;
    SetProgress(1);
    return &m_molecule;
}

void MoleculeReader::AddAtom(const Atom& atom)
{
    std::vector<Chain>& chains = m_molecule.chains;
    // The index may be left from an earlier parse; the size and id tests make that harmless.
    if (m_currentChain >= chains.size() || chains[m_currentChain].id != atom.chain)
        m_currentChain = std::ranges::find(chains, atom.chain, &Chain::id) - chains.begin();
    if (m_currentChain == chains.size())
        chains.push_back({atom.chain});

    Chain& chain = chains[m_currentChain];
    // Only the last residue is compared: the sequence numbers 5, 6, 5 make three residues.
    if (chain.residues.empty() || chain.residues.back().sequence != atom.residueSequence)
        chain.residues.push_back({atom.residueName, atom.residueSequence});
    chain.residues.back().atoms.push_back(atom);
    chain.atoms.push_back(atom);
}

/// After the whole file, since it may come back to a chain and its last residue at any time.
void MoleculeReader::AddResidueBonds()
{
    // Names already logged, so that each is reported once per parse.
    std::set<FixedName<3>> unknown;
    for (Chain& chain : m_molecule.chains)
    {
        for (Residue& residue : chain.residues)
        {
            if (IsCancelled())
                return;
            if (!HetDictionary::GetInstance().AddResidueBonds(residue) && unknown.insert(residue.name).second)
                Print(LogInfo, "Residue information for \"%.3s\" not found in HET Dictionary\n",
                      residue.name.View().data());
        }
    }
}
