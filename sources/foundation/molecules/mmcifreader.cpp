/*
 * Turns two tables of an mmCIF file into the atoms and bonds of a molecule. The constructor
 * registers a handler for each table, and the handlers bind columns to the fields of one scratch
 * object that ReadRows refills row by row. Atoms are passed on at once, but connections only name
 * their partners, so they wait in m_pendingBonds until ResolveBonds can look them up after the
 * whole file is read.
 */
#include "foundation/molecules/mmcifreader.h"

#include "zrframework/zrassert.h"

#include <charconv>
#include <limits>

namespace
{
/// What follows the number, such as an uncertainty in brackets, is ignored. "?" and "." give NaN, or 0 as an integer.
template <class Number>
Number ParseCifNumber(std::string_view text)
{
    // from_chars leaves the value untouched if it finds no number or one out of range, so this
    // start value is then the result.
    Number value = std::numeric_limits<Number>::quiet_NaN();
    // from_chars rejects a leading plus, so it is stepped over. "+12.5(3)" gives 12.5.
    std::from_chars(text.begin() + text.starts_with('+'), text.end(), value);
    return value;
}

// The binding keeps a reference, so the field must outlive the reading of the rows.
template <class Field>
std::function<void(std::string_view)> Into(Field& field)
{
    if constexpr (std::is_arithmetic_v<Field>)
        return [&field](std::string_view text) { field = ParseCifNumber<Field>(text); };
    else
        return [&field](std::string_view text) { field = text; };
}

auto GetPlace(const Atom& atom) { return std::tuple(atom.chain, atom.residueSequence, atom.name); }
} // namespace

MmcifReader::MmcifReader()
{
    EnablePdbxStyling();
    AddCategoryHandler("atom_site", [this] { ReadAtomSite(); });
    AddCategoryHandler("struct_conn", [this] { ReadStructConn(); });
}

bool MmcifReader::ReadFile(const std::string& path)
{
    m_pendingBonds.clear();
    try
    {
        ParseFile(path);
    }
    catch (const std::exception& error)
    {
        NotificationMessage("Error parsing \"%s\".\n%s.", path.c_str(), error.what());
        return false;
    }
    // Only now are all atoms known, whichever of the two tables came first.
    ResolveBonds();
    return true;
}

void MmcifReader::ReadRows(std::vector<ColumnBinding> bindings, const std::function<void()>& takeRow)
{
    while (!IsCancelled() && ReadRow(bindings))
    {
        takeRow();
        SetProgress(GetProgress());
    }
}

void MmcifReader::ReadAtomSite()
{
    Atom atom;
    ReadRows({{FindColumn("id"), Into(atom.serial)},
              {FindColumn("type_symbol"), [&](std::string_view symbol) { atom.element = ElementInfo::LookUp(symbol); }},
              {FindColumn("label_atom_id"), Into(atom.name)},
              {FindColumn("auth_comp_id"), Into(atom.residueName)},
              {FindColumn("auth_seq_id"), Into(atom.residueSequence)},
              {FindColumn("label_asym_id"), Into(atom.chain)},
              {FindColumn("Cartn_x"), Into(atom.position.x)},
              {FindColumn("Cartn_y"), Into(atom.position.y)},
              {FindColumn("Cartn_z"), Into(atom.position.z)}},
             [&] { AddAtom(atom); });
}

void MmcifReader::ReadStructConn()
{
    // Filled from the same mix of label and auth columns as the atoms in ReadAtomSite; otherwise
    // GetPlace would give keys that do not match.
    Bond bond;
    ReadRows({{FindColumn("ptnr1_label_atom_id"), Into(bond.first.name)},
              {FindColumn("ptnr1_auth_seq_id"), Into(bond.first.residueSequence)},
              {FindColumn("ptnr1_label_asym_id"), Into(bond.first.chain)},
              {FindColumn("ptnr2_label_atom_id"), Into(bond.second.name)},
              {FindColumn("ptnr2_auth_seq_id"), Into(bond.second.residueSequence)},
              {FindColumn("ptnr2_label_asym_id"), Into(bond.second.chain)}},
             [&] { m_pendingBonds.push_back(bond); });
}

void MmcifReader::ResolveBonds()
{
    std::map<decltype(GetPlace(Atom())), const Atom*> partners;
    // Enters just the places that some bond needs, with no atom yet, so the map stays small
    // however many atoms there are.
    for (const Bond& bond : m_pendingBonds)
        partners[GetPlace(bond.first)] = partners[GetPlace(bond.second)] = nullptr;

    for (const Chain& chain : m_molecule.chains)
    {
        for (const Atom& atom : chain.atoms)
        {
            // The first atom at a place wins; later ones with the same chain, sequence number and
            // name are ignored.
            if (const auto partner = partners.find(GetPlace(atom)); partner != partners.end() && !partner->second)
                partner->second = &atom;
        }
    }

    for (const Bond& bond : m_pendingBonds)
    {
        const Atom* first = partners[GetPlace(bond.first)];
        const Atom* second = partners[GetPlace(bond.second)];
        // A bond is dropped if either partner was not found or has serial 0, which is also what an
        // unreadable "id" gives. The full atoms replace the pending ones, which have no position
        // or element.
        if (first && second && first->serial != 0 && second->serial != 0)
            m_molecule.bonds.push_back({*first, *second});
    }
}
