/*
 * Turns the fixed columns of PDB lines into atoms and bonds. ReadFile maps the whole text and
 * walks it line by line; ReadAtom passes each atom to the base class and also files it under its
 * serial number, where ReadBonds looks up both ends of a bond. A bond is resolved as soon as its
 * line is met, so its atoms must stand earlier in the file.
 */
#include "foundation/molecules/pdbreader.h"

#include "platform/mappedfile.h"
#include "zrframework/zrassert.h"

#include <charconv>
#include <ranges>

namespace
{
/// Counted from 1, both included, as the format's documents do.
struct Columns
{
    size_t first, last;

    // A field that the line does not reach in full counts as absent: a line of 77 characters has
    // no element field.
    bool FitIn(std::string_view line) const { return line.size() >= last; }
    std::string_view Of(std::string_view line) const
    {
        return FitIn(line) ? line.substr(first - 1, last - first + 1) : "";
    }
};

constexpr Columns k_serial{7, 11}, k_name{13, 16}, k_residueName{18, 20}, k_chain{22, 22}, k_sequence{23, 26};
constexpr Columns k_coordinates[] = {{31, 38}, {39, 46}, {47, 54}};
constexpr Columns k_element{77, 78}, k_elementInName{13, 14};
constexpr Columns k_bondedSerials[] = {{12, 16}, {17, 21}, {22, 26}, {27, 31}};

std::string_view TrimLeft(std::string_view field)
{
    // For a field of blanks the search gives npos, which is cut to the size and leaves an empty
    // view.
    return field.substr(std::min(field.find_first_not_of(' '), field.size()));
}

/// A right-aligned number. Letters count as large digits, which keeps the serials of huge structures apart.
int64_t ParseFixedInt(std::string_view field)
{
    int64_t value = 0, weight = 1;
    // Goes from the last digit to the first and stops at a blank or a minus. " -12" adds 2, then
    // 10, and returns -12; "A0000" gives 17 * 10000 = 170000, beyond the 99999 that five digits
    // reach. A blank field gives 0.
    for (const char c : std::views::reverse(field))
    {
        if (c == ' ' || c == '-')
            return c == '-' ? -value : value;
        value += (c - '0') * weight;
        weight *= 10;
    }
    return value;
}

bool ParseCoordinate(std::string_view field, float& value)
{
    field = TrimLeft(field);
    // from_chars takes neither leading blanks nor a plus sign. Whatever follows the number is
    // ignored, but a blank field fails.
    return std::from_chars(field.begin() + field.starts_with('+'), field.end(), value).ec == std::errc();
}

ElementInfo ReadElement(std::string_view line)
{
    const std::string_view symbol = TrimLeft(k_element.Of(line));
    // Without an element field, the first two columns of the name decide: " CA " yields "C",
    // carbon, while "CA  " yields "CA", calcium.
    return ElementInfo::LookUp(symbol.empty() ? TrimLeft(k_elementInName.Of(line)) : symbol);
}
} // namespace

bool PDBReader::ReadFile(const std::string& path)
{
    const Platform::MappedFile file(path);
    const std::string_view text(reinterpret_cast<const char*>(file.GetData()), file.GetSize());
    if (text.empty())
    {
        NotificationMessage("Error parsing \"%s\". File size is 0.", path.c_str());
        return false;
    }

    m_atomsBySerial.clear();
    m_bondedSerials.clear();
    // Carriage returns end the lines only if the text has no line feed. After a split at line
    // feeds, the carriage return left at a line's end is cut off below.
    const char lineEnd = text.find('\n') != std::string_view::npos ? '\n' : '\r';
    int number = 0;
    for (const auto piece : std::views::split(text, lineEnd))
    {
        if (IsCancelled())
            return false;
        ++number;
        SetProgress(double(piece.end() - text.begin()) / double(text.size()));

        const std::string_view line(piece.begin(), std::ranges::find(piece, '\r'));
        const bool isAtom = line.size() >= 6 && line.starts_with("ATOM");
        if ((isAtom || line.starts_with("HETATM")) && !ReadAtom(line))
        {
            NotificationMessage("Error parsing \"%s\".\n%s record is malformed on line %d.", path.c_str(),
                                isAtom ? "ATOM" : "HETATM", number);
            return false;
        }
        if (line.starts_with("CONECT"))
            ReadBonds(line);
    }
    return true;
}

bool PDBReader::ReadAtom(std::string_view line)
{
    Atom atom;
    if (k_sequence.FitIn(line))
    {
        atom = {.name = k_name.Of(line),
                .residueName = TrimLeft(k_residueName.Of(line)),
                .serial = ParseFixedInt(k_serial.Of(line)),
                .residueSequence = ParseFixedInt(k_sequence.Of(line)),
                .chain = k_chain.Of(line),
                .element = ReadElement(line)};
    }
    // A line that stops short of column 54 leaves the atom at the origin, and it is still added.
    // Only a coordinate that does not parse refuses the record.
    for (int axis = 0; axis < 3 && k_coordinates[2].FitIn(line); ++axis)
    {
        if (!ParseCoordinate(k_coordinates[axis].Of(line), atom.position[axis]))
            return false;
    }

    AddAtom(atom);
    // Serial 0 stands for a blank or absent field and is not filed, so the blank fields of a bond
    // line find no atom. For a repeated serial, emplace keeps the first atom.
    if (atom.serial != 0)
        m_atomsBySerial.emplace(atom.serial, atom);
    return true;
}

void PDBReader::ReadBonds(std::string_view line)
{
    const auto first = m_atomsBySerial.find(ParseFixedInt(k_serial.Of(line)));
    if (first == m_atomsBySerial.end())
        return;

    for (const Columns& columns : k_bondedSerials)
    {
        const auto second = m_atomsBySerial.find(ParseFixedInt(columns.Of(line)));
        // The pair is ordered, so a bond listed as 1-2 and again as 2-1 is added once.
        if (second != m_atomsBySerial.end() && m_bondedSerials.insert(std::minmax(first->first, second->first)).second)
            m_molecule.bonds.push_back({first->second, second->second});
    }
}
