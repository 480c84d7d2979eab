// molecule-probe FILE
// Reads a PDB or mmCIF file, by its ending, with the residue dictionary of the data archive beside the program, and
// lists on standard output each atom, each residue with its bonds, and each bond that the file gives explicitly, one
// to a line.

#include "foundation/molecules/mmcifreader.h"
#include "foundation/molecules/pdbreader.h"
#include "platform/knownfolders.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrzipreader.h"

#include <cstdio>
#include <memory>
#include <string>

namespace
{
// Strips spaces only, so tabs stay. A text of nothing but spaces has no first character to start
// from and gives "", which also keeps npos out of the length sum. "  CA " has its first letter at
// 2 and its last at 3, so it takes 3 + 1 - 2 = 2 characters from 2: "CA".
std::string Trimmed(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? ""
                                           : std::string(text.substr(first, text.find_last_not_of(' ') + 1 - first));
}

void PrintAtom(const char* kind, const Atom& atom)
{
    std::printf("%s %s %s %lld %s %s %.3f %.3f %.3f\n", kind, Trimmed(atom.chain.View()).c_str(),
                Trimmed(atom.residueName.View()).c_str(), static_cast<long long>(atom.residueSequence),
                Trimmed(atom.name.View()).c_str(), Trimmed(atom.element.symbol.View()).c_str(), atom.position.x,
                atom.position.y, atom.position.z);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const ZR::FileHandle archive =
        ZR::FileSystem::OpenFile(Platform::GetModuleFolder().parent_path() / "lib" / "data.zr");
    if (!archive.Valid())
        return 1;
    // Registered before the reader parses, because the residue dictionary comes out of this
    // archive.
    ZR::FileSystem::AddArchive(std::make_shared<ZR::ZipReader>(archive, ZR::k_defaultArchiveKey));

    const std::string path = argv[1];
    // The comparison is case-sensitive: a name ending in ".CIF" goes to the PDB reader.
    const bool isCif = path.ends_with(".cif");
    std::unique_ptr<MoleculeReader> reader =
        isCif ? std::unique_ptr<MoleculeReader>(std::make_unique<MmcifReader>()) : std::make_unique<PDBReader>();
    const Molecule* molecule = reader->Parse(path);
    if (!molecule)
        return 1;

    for (const Chain& chain : molecule->chains)
    {
        for (const Atom& atom : chain.atoms)
            PrintAtom("atom", atom);
        for (const Residue& residue : chain.residues)
        {
            std::printf("residue %s %s %lld", Trimmed(chain.id.View()).c_str(), Trimmed(residue.name.View()).c_str(),
                        static_cast<long long>(residue.sequence));
            // Bonds follow on the residue's own line as name pairs; a residue without bonds ends
            // after its sequence number.
            for (const Bond& bond : residue.bonds)
                std::printf(" %s-%s", Trimmed(bond.first.name.View()).c_str(),
                            Trimmed(bond.second.name.View()).c_str());
            std::printf("\n");
        }
    }
    // A bond takes two lines here, "bond" with its first atom and "to" with its second, so whoever
    // parses the output must read them as a pair.
    for (const Bond& bond : molecule->bonds)
    {
        PrintAtom("bond", bond.first);
        PrintAtom("to", bond.second);
    }
}
