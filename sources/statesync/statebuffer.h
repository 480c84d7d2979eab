#pragma once

#include "foundation/records/fwd.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <glm/fwd.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

class Raster;

namespace StateSync
{
/// The index of a section of the state buffer, with the type of the value it holds.
template <class T>
struct Section
{
    size_t index;
};

/// One for each user slot.
using UserStrings = std::vector<std::string>;

namespace Sections
{
constexpr Section<std::string> OpenedProject{0};
constexpr Section<std::string> AttachedProject{1};
constexpr Section<std::string> ShaderUniforms{2};
constexpr Section<std::string> AttachedShaderUniforms{3};
constexpr Section<UserStrings> FirstToolNames{4};
constexpr Section<UserStrings> SecondToolNames{5};
constexpr Section<UserStrings> UserGeometry{6};
constexpr Section<std::vector<Records::ColorPoint>> CountingPoints{7};
constexpr Section<std::map<int, int>> CountingPointColorMap{8};
constexpr Section<std::vector<Records::Arrow>> ArrowDecorations{9};
constexpr Section<std::vector<Records::Box>> BoxDecorations{10};
constexpr Section<UserStrings> UserNames{11};
constexpr Section<UserStrings> UserAffiliations{12};
constexpr Section<std::vector<WhiteboardStroke>> WhiteboardStrokes{13}; ///< Those of one server tick.
constexpr Section<std::vector<Records::AngleAnchor>> AngleMeasurements{14};
constexpr Section<std::vector<std::vector<Records::Anchor>>> LengthMeasurements{15};
constexpr Section<std::map<std::string, float>> SurfaceTagOpacities{16};
constexpr Section<std::vector<MaskStroke>> MaskStrokes{17}; ///< Those of one server tick.
constexpr Section<std::vector<std::pair<float, glm::vec3>>> TransferFunctionColors{18};
constexpr Section<std::vector<std::pair<float, float>>> TransferFunctionOpacity{19};
constexpr Section<std::map<std::string, glm::mat4>> IndependentMeshTransforms{20};
constexpr Section<std::string> PaletteHash{21};
constexpr Section<Raster> PaletteRaster{22};
constexpr Section<Raster> AttachedPaletteRaster{23};
constexpr Section<std::string> AttachedPaletteHash{24};
constexpr Section<std::map<int, Records::OnionPointSeries>> MultiTrackingSeries{25};
constexpr Section<UserStrings> UserAvatarURLs{26};
constexpr Section<std::vector<Records::DrawingNode>> DrawingPoints{27}; ///< Each user's node of one server tick.
constexpr Section<std::vector<Records::PlacedLabelInfo>> Labels{28};
constexpr Section<std::string> SelectedMesh{29};
} // namespace Sections

/// The session's values of variable length, serialised back to back in one memory file so that they can be sent and
/// compared as bytes. Bytes from outside are checked on their way in, so reading a section does not fail.
class StateBuffer
{
public:
    static constexpr size_t k_sectionCount = 30;

    /// Thrown by a change that would make the record longer than its limit.
    struct LimitExceeded : std::length_error
    {
        using std::length_error::length_error;
    };

    StateBuffer();
    /// A copy has its own bytes, and the same limit.
    StateBuffer(const StateBuffer& other);
    StateBuffer(StateBuffer&&) = default;
    /// Shares the other's memory file; only one of the two may be changed afterwards.
    StateBuffer& operator=(const StateBuffer&) = default;

    template <class T>
    void SetSlot(Section<T> section, const std::type_identity_t<T>& value);
    void SetStringSlot(Section<std::string> section, const std::string& value) { SetSlot(section, value); }

    /// Reads over `value` as `ZRSerialisation` does. An empty section leaves it alone and gives false.
    template <class T>
    bool ReadSlot(Section<T> section, T& value) const;
    void ReadStringList(Section<UserStrings> section, UserStrings& list) const { ReadSlot(section, list); }
    void ReadWhiteboardStrokes(Section<std::vector<WhiteboardStroke>> section,
                               std::vector<WhiteboardStroke>& strokes) const
    {
        ReadSlot(section, strokes);
    }

    template <class T>
    T GetSlot(Section<T> section) const
    {
        T value{};
        ReadSlot(section, value);
        return value;
    }

    /// What reading does with a record from a newer version, which has more sections than this one knows.
    enum class NewerRecord
    {
        /// Logs the refusal and passes over the record whole, by its stored length.
        PassOver,
        /// Throws `std::exception`.
        Refuse
    };

    /// The state-buffer record (docs/protocol.md). Reading a damaged one throws `std::exception`; one from a newer
    /// version is passed over. Either way the buffer stays as it was.
    void Serialise(ZRSerialisation::Serialiser& s) { Serialise(s, NewerRecord::PassOver); }
    void Serialise(ZRSerialisation::Serialiser& s, NewerRecord newer);
    /// The length of the record that `Serialise` writes.
    size_t GetRecordBytes() const;

    /// From now on a change that would make the record longer than this throws `LimitExceeded` and changes nothing.
    void SetRecordLimit(size_t bytes) { m_recordLimit = bytes; }

private:
    using Offsets = std::array<uint64_t, k_sectionCount>;

    StateBuffer(const Offsets& offsets, std::string_view bytes);
    static const StateBuffer& GetDefaults();

    std::string_view GetSectionBytes(size_t index) const;
    void SetSectionBytes(size_t index, std::string_view bytes);
    void ReadRecord(ZRSerialisation::Serialiser& s, NewerRecord newer);

    Offsets m_offsets{};
    ZR::FileHandle m_data;
    size_t m_recordLimit = SIZE_MAX;
};
} // namespace StateSync
