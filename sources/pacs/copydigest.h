#pragma once

#include <cstddef>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

class DcmCodec;
class DcmCodecParameter;
class DcmDataset;

/// The digests by which the DICOM store tells two copies of an instance apart. Neither changes the data set it is
/// given, and neither holds more of its pixels decoded than one frame, whatever size its header declares.
namespace CopyDigest
{
/// The most that one decoded frame may take: more than twice what a mammograph or a flat-panel detector makes, far
/// below what a stranger's header may declare.
inline constexpr size_t k_maxFrameBytes = size_t(64) << 20;

/// A digest of the data set as it came, which costs no decoding: one sent uncompressed in Implicit VR Little Endian,
/// which gives its values without their VRs, so that the same instance sent in two uncompressed syntaxes is alike,
/// whichever VR each gave its 8-bit pixels; one sent compressed in the syntax it came in. Two copies alike as they
/// came are alike in their values. Empty if the data set cannot be written.
std::string DigestAsItCame(DcmDataset& dataset);

/// What came of a digest of a copy's values.
enum class Outcome
{
    /// The digest holds them.
    Told,
    /// Pixels that the toolkit cannot decode, or a data set that it cannot write.
    Unreadable,
    /// A frame larger than `k_maxFrameBytes`, or more decoded pixels than an uncompressed copy can hold, 4 GiB, which
    /// is not decoded, whatever it would come to.
    TooLarge,
    /// The digest was stopped before its end.
    Stopped
};

/// A digest of a copy's values, or why there is none.
struct Values
{
    Outcome outcome = Outcome::Told;
    /// Empty where they are not told.
    std::string digest;
};

/// A digest of the data set's values, as Implicit VR Little Endian gives them once compressed pixels are decoded, a
/// frame at a time, and with the colour model that decoding gives them, so that the same instance sent compressed and
/// uncompressed, or in two compressed syntaxes, is alike. It leaves out the Derivation Description, which compressing
/// an instance adds to say how, and the group lengths, which depend on the syntax. It ends, stopped, between two frames
/// or two rounds of writing once `stop` is asked to stop, so that its owner can stop however large the copy.
Values DigestValuesOf(DcmDataset& dataset, std::stop_token stop = {});

/// `DigestValuesOf` the data set of the file, read a value at a time as the digest needs it; unreadable if it cannot be
/// read.
Values DigestValuesOfFile(const std::string& path, std::stop_token stop = {});

/// A digest of the data set's values as `DigestValuesOf` gives them, but with neither the pixels nor the colour model,
/// which decoding may change, so that it decodes nothing, whatever size the header declares: copies alike in their
/// values are alike in this, and copies that differ in it differ in their values. Empty if the data set cannot be
/// written.
std::string DigestValuesBesidePixelsOf(DcmDataset& dataset);

/// `DigestValuesBesidePixelsOf` the data set of the file, which reads none of its pixels; empty if it cannot be read.
std::string DigestValuesBesidePixelsOfFile(const std::string& path);

/// The toolkit's decoders of the compressed syntaxes that the store accepts, registered while this lives. They are its
/// own, so that no other part's registering or cleaning up the toolkit's decoders for the process takes them away.
class Decoders
{
public:
    Decoders();
    ~Decoders();
    Decoders(const Decoders&) = delete;
    Decoders& operator=(const Decoders&) = delete;

private:
    std::vector<std::unique_ptr<DcmCodecParameter>> m_parameters;
    std::vector<std::unique_ptr<DcmCodec>> m_codecs;
};
} // namespace CopyDigest
