#include "pacs/copydigest.h"

#include "pacs/pacstest.h"

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>

#include <algorithm>

namespace
{
using namespace PacsTests;

/// Lossless copies of one instance in five syntaxes, made by the toolkit's tools from the study set's lossless JPEG
/// one.
class CopiesOfAnInstance : public Pacs
{
protected:
    CopiesOfAnInstance()
    {
        const std::vector<std::string> instances = m_studies.GetInstances(k_janesCT);
        const auto compressed = std::find_if(instances.begin(), instances.end(),
                                             [&](const std::string& uid) { return m_studies.IsCompressed(uid); });
        const bfs::path jpeg = m_studies.folder / (*compressed + ".dcm");
        m_copies = {
            {"explicit", bfs::absolute("explicit.dcm"), {"dcmdjpeg", jpeg.string()}},
            {"implicit", bfs::absolute("implicit.dcm"), {"dcmconv", "+ti", bfs::absolute("explicit.dcm").string()}},
            {"lossless JPEG", jpeg, {}},
            {"RLE", bfs::absolute("rle.dcm"), {"dcmcrle", bfs::absolute("explicit.dcm").string()}},
            {"JPEG-LS", bfs::absolute("jpeg-ls.dcm"), {"dcmcjpls", bfs::absolute("explicit.dcm").string()}}};
        for (const Copy& copy : m_copies)
        {
            std::vector<std::string> command = copy.made;
            if (command.empty())
                continue;
            command.push_back(copy.file.string());
            EXPECT_EQ(RunToCompletion(command), 0) << copy.name;
        }
    }

    struct Copy
    {
        std::string name;
        bfs::path file;
        /// The command that makes it, given the file last; none for the one compressed by the study set.
        std::vector<std::string> made;
    };
    const CopyDigest::Decoders m_decoders;
    StudySet m_studies{"studies"};
    std::vector<Copy> m_copies;
};

/// What the digests of a copy say, and what digesting it leaves of its data set.
struct Digests
{
    std::string asItCame;
    std::string values;
    /// Whether its pixels are still compressed where they came compressed, and not where they came uncompressed.
    bool keepsItsPixelsAsTheyCame;
    bool keepsItsDerivation;
};

Digests DigestsOf(const bfs::path& file)
{
    DcmFileFormat read;
    EXPECT_TRUE(read.loadFile(file.c_str()).good()) << file;
    DcmDataset& dataset = *read.getDataset();
    const bool cameCompressed = DcmXfer(dataset.getCurrentXfer()).isEncapsulated();
    const bool hadDerivation = dataset.tagExists(DCM_DerivationDescription);
    Digests digests{CopyDigest::DigestAsItCame(dataset), CopyDigest::DigestValuesOf(dataset)};
    digests.keepsItsPixelsAsTheyCame = DcmXfer(dataset.getCurrentXfer()).isEncapsulated() == cameCompressed;
    digests.keepsItsDerivation = dataset.tagExists(DCM_DerivationDescription) == hadDerivation;
    return digests;
}
} // namespace

/// Copies of one instance in every lossless syntax have one digest of values, and the same digest as they came only
/// where both came uncompressed; digesting a copy leaves its data set as it was.
TEST_F(CopiesOfAnInstance, AreAlikeInTheirValuesWhateverTheirSyntax)
{
    const Digests first = DigestsOf(m_copies.front().file);
    ASSERT_FALSE(first.values.empty());
    for (const Copy& copy : m_copies)
    {
        const Digests digests = DigestsOf(copy.file);
        EXPECT_EQ(digests.values, first.values) << copy.name;
        EXPECT_EQ(digests.asItCame == first.asItCame, copy.name == "explicit" || copy.name == "implicit") << copy.name;
        EXPECT_TRUE(digests.keepsItsPixelsAsTheyCame) << copy.name;
        EXPECT_TRUE(digests.keepsItsDerivation) << copy.name;
    }
}
