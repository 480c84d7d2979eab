/*
 * Copies the molecule of each structure that an experiment names into the project's own database.
 */
#include "foundation/molecules/molecule.h"
#include "projectfileio/project.h"
#include "projectfileio/projectimplinterface.h"
#include "projectfileio/projectmeta.h"

void ProjectMeta::EmbedPDBs(const std::string& experiment)
{
    for (const std::string& name : GetPDBs(experiment))
    {
        // A name that yields no molecule is passed over, and nothing is written for it.
        if (const std::optional<Molecule> molecule = MoleculeFiles::ReadMolecule(name))
            m_db.PutRecord(m_db.ScopedKey("embeddedPDBs::" + name), *molecule);
    }
}

void ProjectIO::Project::EmbedPDBs(const std::string& experiment) { m_impl->EmbedPDBs(experiment); }
