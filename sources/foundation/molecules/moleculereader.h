#pragma once

#include "foundation/molecules/molecule.h"

#include <atomic>

/// What the readers of structure files share. `Cancel` and `GetPercentage` may be called from any thread.
class MoleculeReader
{
public:
    virtual ~MoleculeReader() = default;

    /// The reader keeps the molecule until it parses again. Null if cancelled, or after telling the user what is wrong.
    const Molecule* Parse(const std::string& path);
    /// For good: every later parse fails too.
    void Cancel() { m_cancelled = true; }
    int GetPercentage() const { return m_percentage; }

protected:
    /// Adds the file's atoms and explicit bonds. False after telling the user what is wrong.
    virtual bool ReadFile(const std::string& path) = 0;

    /// To its chain, and to that chain's last residue unless the sequence number has changed.
    void AddAtom(const Atom& atom);
    bool IsCancelled() const { return m_cancelled; }
    void SetProgress(double fraction) { m_percentage = int(fraction * 100 + 0.5); }

    Molecule m_molecule;

private:
    void AddResidueBonds();

    size_t m_currentChain = 0;
    std::atomic<int> m_percentage = 0;
    std::atomic<bool> m_cancelled = false;
};
