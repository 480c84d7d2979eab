#include "pacs/copydigest.h"

#include "pacs/pacstest.h"

#include <dcmtk/dcmdata/dccodec.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcxfer.h>
#include <dcmtk/dcmjpls/djcodecd.h>
#include <dcmtk/dcmjpls/djcparam.h>

#include <algorithm>
#include <atomic>
#include <stop_token>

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
    std::string besidePixels;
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
    Digests digests{CopyDigest::DigestAsItCame(dataset), CopyDigest::DigestValuesBesidePixelsOfFile(file.string()),
                    CopyDigest::DigestValuesOf(dataset).digest};
    digests.keepsItsPixelsAsTheyCame = DcmXfer(dataset.getCurrentXfer()).isEncapsulated() == cameCompressed;
    digests.keepsItsDerivation = dataset.tagExists(DCM_DerivationDescription) == hadDerivation;
    return digests;
}
} // namespace

/// Copies of one instance in every lossless syntax have one digest of values, and one of their values beside their
/// pixels, and the same digest as they came only where both came uncompressed; digesting a copy leaves its data set as
/// it was.
TEST_F(CopiesOfAnInstance, AreAlikeInTheirValuesWhateverTheirSyntax)
{
    const Digests first = DigestsOf(m_copies.front().file);
    ASSERT_FALSE(first.values.empty());
    ASSERT_FALSE(first.besidePixels.empty());
    for (const Copy& copy : m_copies)
    {
        const Digests digests = DigestsOf(copy.file);
        EXPECT_EQ(digests.values, first.values) << copy.name;
        EXPECT_EQ(digests.besidePixels, first.besidePixels) << copy.name;
        EXPECT_EQ(digests.asItCame == first.asItCame, copy.name == "explicit" || copy.name == "implicit") << copy.name;
        EXPECT_TRUE(digests.keepsItsPixelsAsTheyCame) << copy.name;
        EXPECT_TRUE(digests.keepsItsDerivation) << copy.name;
    }
}

/// A digest of values says why it holds none: a copy whose header declares more than the store decodes is not decoded,
/// and one whose owner has asked it to stop ends before its pixels, however many frames they hold.
TEST_F(Pacs, ADigestOfValuesSaysWhyItHoldsNone)
{
    const CopyDigest::Decoders decoders;
    const bfs::path copies = WriteLargeFrames();
    std::stop_source stopped;
    stopped.request_stop();
    struct Row
    {
        const char* file;
        bool isStopped;
        CopyDigest::Outcome outcome;
    };
    const Row rows[] = {
        {"jpeg-ls.dcm", false, CopyDigest::Outcome::Told},      {"rle.dcm", true, CopyDigest::Outcome::Stopped},
        {"beyond.dcm", false, CopyDigest::Outcome::TooLarge},   {"wide.dcm", false, CopyDigest::Outcome::TooLarge},
        {"absent.dcm", false, CopyDigest::Outcome::Unreadable},
    };
    for (const Row& row : rows)
    {
        const CopyDigest::Values values = CopyDigest::DigestValuesOfFile(
            (copies / row.file).string(), row.isStopped ? stopped.get_token() : std::stop_token());
        EXPECT_EQ(values.outcome, row.outcome) << row.file << (row.isStopped ? ", stopped" : "");
        EXPECT_EQ(values.digest.empty(), row.outcome != CopyDigest::Outcome::Told) << row.file;
    }
}

/// A decoder of lossless JPEG-LS, registered before the digest's own so that the toolkit asks it first, that counts
/// the frames it decodes and asks the digest to stop at the third.
class StoppingDecoder : public DJLSLosslessDecoder
{
public:
    static constexpr int k_stopAt = 3;

    StoppingDecoder() { DcmCodecList::registerCodec(this, nullptr, &m_parameter); }
    ~StoppingDecoder() override { DcmCodecList::deregisterCodec(this); }
    StoppingDecoder(const StoppingDecoder&) = delete;
    StoppingDecoder& operator=(const StoppingDecoder&) = delete;

    std::stop_token GetToken() const { return m_stop.get_token(); }
    int GetFrames() const { return m_frames; }

    OFCondition decodeFrame(const DcmRepresentationParameter* fromParameter, DcmPixelSequence* fragments,
                            const DcmCodecParameter* parameter, DcmItem* dataset, Uint32 frame, Uint32& startFragment,
                            void* buffer, Uint32 bufferBytes, OFString& colourModel) const override
    {
        if (++m_frames == k_stopAt)
            m_stop.request_stop();
        return DJLSLosslessDecoder::decodeFrame(fromParameter, fragments, parameter, dataset, frame, startFragment,
                                                buffer, bufferBytes, colourModel);
    }

private:
    const DJLSCodecParameter m_parameter;
    mutable std::stop_source m_stop;
    mutable std::atomic<int> m_frames = 0;
};

/// A digest asked to stop in the middle of a copy's frames decodes no further frame, of the 128 that it declares.
TEST_F(Pacs, ADigestOfValuesStopsBetweenTwoFrames)
{
    const bfs::path copies = WriteLargeFrames();
    const StoppingDecoder decoder;
    const CopyDigest::Decoders decoders;
    const CopyDigest::Values values =
        CopyDigest::DigestValuesOfFile((copies / "jpeg-ls.dcm").string(), decoder.GetToken());
    EXPECT_EQ(values.outcome, CopyDigest::Outcome::Stopped);
    EXPECT_EQ(decoder.GetFrames(), StoppingDecoder::k_stopAt);
}
