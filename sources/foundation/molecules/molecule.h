#pragma once

#include "zrframework/zrserialisation.h"

#include <glm/vec3.hpp>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A name of a structure file: cut or padded with spaces to its width, with no terminator.
template <size_t Width>
struct FixedName
{
    constexpr FixedName(std::string_view text = {})
    {
        characters.fill(' ');
        std::copy_n(text.begin(), std::min(Width, text.size()), characters.begin());
    }

    constexpr std::string_view View() const { return {characters.data(), Width}; }
    auto operator<=>(const FixedName&) const = default;
    void Serialise(ZRSerialisation::Serialiser& s) { s(characters); }

    std::array<char, Width> characters;
};

/// How an element is drawn. As it stands, one that is not known.
struct ElementInfo
{
    /// By its upper-case symbol. One that is not known is drawn as the default, and keeps its symbol.
    static ElementInfo LookUp(FixedName<2> symbol);

    FixedName<2> symbol;
    uint32_t r = 0;
    uint32_t g = 204;
    uint32_t b = 0;
    float radiusFactor = 0.9f;
};

struct Atom
{
    void Serialise(ZRSerialisation::Serialiser& s);

    /// As the source gives it, with any leading space.
    FixedName<4> name;
    FixedName<3> residueName;
    int64_t serial = 0;
    int64_t residueSequence = 0;
    glm::vec3 position{0};
    FixedName<2> chain;
    ElementInfo element;
};

/// Holds copies, so that drawing needs no lookups.
struct Bond
{
    void Serialise(ZRSerialisation::Serialiser& s);

    Atom first;
    Atom second;
};

struct Residue
{
    void Serialise(ZRSerialisation::Serialiser& s);

    FixedName<3> name;
    int64_t sequence = 0;
    /// From the dictionary of residues; none is inferred from distances.
    std::vector<Bond> bonds;
    std::vector<Atom> atoms;
};

struct Chain
{
    void Serialise(ZRSerialisation::Serialiser& s);

    FixedName<2> id;
    /// Those of all its residues again, in the source's order.
    std::vector<Atom> atoms;
    std::vector<Residue> residues;
};

/// A protein structure. Its record is what ".bin" files and projects store.
struct Molecule
{
    void Serialise(ZRSerialisation::Serialiser& s);
    size_t CountAtoms() const;

    std::string name;
    std::vector<Chain> chains;
    /// Those that the source lists explicitly.
    std::vector<Bond> bonds;
};

/// The user's stock of parsed structures: one record each, named after the identifier, in the program-data folder.
namespace MoleculeFiles
{
/// Under the upper-case identifier, replacing any earlier record whole. False, after a line in the log, if it fails.
bool WriteMolecule(const std::string& identifier, const Molecule& molecule);
/// Tries the identifier as given, then in upper case. Nothing if there is no such record or it is damaged.
std::optional<Molecule> ReadMolecule(const std::string& identifier);
} // namespace MoleculeFiles
