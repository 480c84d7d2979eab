/*
 * Keeps parsed structures on disk, one binary record per identifier, and gives each element its
 * colour and radius. The record is nested: a molecule serialises its chains, these their residues,
 * and so on down to bonds and atoms. The same functions write and read it, so the order of their
 * arguments is the file format. Writing uses the upper-case name, while reading first tries the
 * name as given.
 */
#include "foundation/molecules/molecule.h"

#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrstrings.h"

#include <cinttypes>

using ZRSerialisation::Serialiser;

namespace
{
// A row without a radius factor takes the default of 0.9. The search is linear, so the rows may
// stand in any order.
constexpr ElementInfo k_elements[] = {
    {{"C"}, 35, 35, 35, 0.85f}, {{"CA"}, 61, 255, 0},           {{"CO"}, 240, 144, 160}, {{"CU"}, 200, 128, 51},
    {{"FE"}, 224, 102, 51},     {{"H"}, 255, 255, 255, 0.6f},   {{"K"}, 143, 64, 212},   {{"MG"}, 138, 255, 0},
    {{"MN"}, 156, 122, 199},    {{"N"}, 135, 200, 255, 0.775f}, {{"NA"}, 171, 92, 242},  {{"O"}, 255, 13, 13, 0.76f},
    {{"P"}, 254, 128, 0},       {{"S"}, 255, 255, 48},          {{"V"}, 166, 166, 171},  {{"ZN"}, 125, 128, 176}};

/// Each part of the record begins with a version, which is always 1 and is not checked.
template <class... Fields>
void Versioned(Serialiser& s, Fields&... fields)
{
    uint32_t version = 1;
    s(version, fields...);
}

std::string ToUpper(std::string text)
{
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

std::optional<fs::path> GetRecordPath(const std::string& identifier)
{
    if (ZR::IsPlainFileName(identifier))
        return ZR::FileSystem::GetAbsolutePath(identifier + ".bin", ZR::Location::ProgramData);
    Print(LogError, "\"%s\" cannot be the name of a structure.", identifier.c_str());
    return std::nullopt;
}
} // namespace

ElementInfo ElementInfo::LookUp(FixedName<2> symbol)
{
    // Padded symbols are compared whole and by case, so "C" does not match "CA". "CL" has no row
    // and comes back as 0, 204, 0 with a factor of 0.9.
    const ElementInfo* found = std::ranges::find(k_elements, symbol, &ElementInfo::symbol);
    return found != std::end(k_elements) ? *found : ElementInfo{.symbol = symbol};
}

void Atom::Serialise(Serialiser& s)
{
    Versioned(s, name, residueName, serial, residueSequence, position, chain);
    // The look is stored with the atom, so a record keeps its colours and radii even if the table
    // changes.
    Versioned(s, element.symbol, element.r, element.g, element.b, element.radiusFactor);
}

void Bond::Serialise(Serialiser& s) { Versioned(s, first, second); }

void Residue::Serialise(Serialiser& s) { Versioned(s, name, sequence, bonds, atoms); }

void Chain::Serialise(Serialiser& s) { Versioned(s, id, atoms, residues); }

void Molecule::Serialise(Serialiser& s) { Versioned(s, name, chains, bonds); }

size_t Molecule::CountAtoms() const
{
    // The residues hold the same atoms again; counting those too would double the result.
    size_t count = 0;
    for (const Chain& chain : chains)
        count += chain.atoms.size();
    return count;
}

bool MoleculeFiles::WriteMolecule(const std::string& identifier, const Molecule& molecule)
{
    const std::optional path = GetRecordPath(ToUpper(identifier));
    return path && ZR::ReplaceFile(*path, [&](ZR::FileHandle& file) {
               // Serialise serves both directions and so is not const; the cast lets a const
               // molecule be written.
               Serialiser(file, Serialiser::Writing)(const_cast<Molecule&>(molecule));
               return true;
           });
}

std::optional<Molecule> MoleculeFiles::ReadMolecule(const std::string& identifier)
{
    std::optional path = GetRecordPath(identifier);
    // A refused name has no path and skips the second attempt, so it is logged once.
    if (path && !fs::is_regular_file(*path))
        path = GetRecordPath(ToUpper(identifier));
    if (!path || !fs::is_regular_file(*path))
        return std::nullopt;

    try
    {
        Print(LogInfo, "Deserializing %s. File size is %" PRIuMAX, identifier.c_str(), fs::file_size(*path));
        Molecule molecule;
        Serialiser(ZR::FileSystem::OpenFile(*path), Serialiser::Reading)(molecule);
        return molecule;
    }
    catch (const std::exception& error)
    {
        Print(LogError, "%s is damaged: %s", path->c_str(), error.what());
        return std::nullopt;
    }
}
