/*
 * Decodes a binary table of bonded atom names per residue kind and uses it to add bonds to
 * residues. The constructor walks the header, and ReadBonds decodes the stretch of the body that
 * each entry points to. AddResidueBonds then looks up the residue's kind and searches its atoms
 * for both names of each pair.
 */
#include "foundation/molecules/hetdictionary.h"

#include "zrframework/zrfilesystem/zrresourcefile.h"

#include <cstring>

namespace
{
constexpr size_t k_nameBytes = 4;

// Filled byte for byte from the header, so the order and sizes of the fields are the file format.
struct HeaderEntry
{
    char name[4];
    uint32_t offset;
    uint32_t atomCount;
};

/// PDB text puts a space before the names of most atoms; the dictionary does not.
const Atom* FindAtom(const Residue& residue, FixedName<4> name)
{
    const auto found = std::ranges::find_if(residue.atoms, [&](const Atom& atom) {
        const std::string_view own = atom.name.View();
        // The bool serves as the start index: " CA " is compared from its second character, "CA"
        // from its first.
        return name == FixedName<4>(own.substr(own.starts_with(' ')));
    });
    return found != residue.atoms.end() ? &*found : nullptr;
}
} // namespace

const HetDictionary& HetDictionary::GetInstance()
{
    static const HetDictionary dictionary(ZR::ReadResource("het_dictionary_header").value_or(""),
                                          ZR::ReadResource("het_dictionary").value_or(""));
    return dictionary;
}

HetDictionary::HetDictionary(std::string_view header, std::string_view body)
{
    for (HeaderEntry entry; header.size() >= sizeof(entry); header.remove_prefix(sizeof(entry)))
    {
        std::memcpy(&entry, header.data(), sizeof(entry));
        // An offset beyond the end would make substr throw; one equal to the size gives an empty
        // list of bonds.
        if (entry.offset <= body.size())
            m_residues[std::string_view(entry.name, 3)] = ReadBonds(body.substr(entry.offset), entry.atomCount);
    }
}

HetDictionary::AtomPairs HetDictionary::ReadBonds(std::string_view atoms, uint32_t atomCount)
{
    AtomPairs bonds;
    for (; atomCount > 0 && atoms.size() > k_nameBytes; --atomCount)
    {
        const FixedName<4> atom(atoms);
        // Without the cast, a count above 127 would turn negative where char is signed.
        int partners = uint8_t(atoms[k_nameBytes]);
        atoms.remove_prefix(k_nameBytes + 1);
        for (; partners > 0 && atoms.size() >= k_nameBytes; --partners, atoms.remove_prefix(k_nameBytes))
            bonds.emplace_back(atom, atoms);
    }
    return bonds;
}

bool HetDictionary::AddResidueBonds(Residue& residue) const
{
    const auto kind = m_residues.find(residue.name);
    if (kind == m_residues.end())
        return false;

    for (const auto& [firstName, secondName] : kind->second)
    {
        const Atom* first = FindAtom(residue, firstName);
        if (const Atom* second = first ? FindAtom(residue, secondName) : nullptr)
            residue.bonds.push_back({*first, *second});
    }
    return true;
}
