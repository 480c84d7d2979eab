#pragma once

#include "foundation/records/fwd.h"
#include "multiplayer/serverinfo.h"
#include "multiplayer/wireformat.h"
#include "network/packet.h"
#include "statesync/istateprocessor.h"
#include "statesync/publishing.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"
#include "zrframework/zrserialisation.h"

#include <glm/fwd.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Raster;

namespace Multiplayer
{
class ClientLink;
class UpdateOutbox;
} // namespace Multiplayer

/// The user's end of a session, and the one way in which the scene changes the world state. For the frame thread only.
///
/// Offline or paused, `Publish` stores a value in the world state at once, unless the value means nothing outside a
/// session. In a session it sends the value, which comes back in a snapshot, and stores at once the few that the scene
/// follows each frame; while recording it appends the value to the recording. Most values are not published while a
/// narration plays. Which of these rules an entry follows is written in its row of the table of entry types; the
/// writers (`Update...`) are the bindings' names for `Publish`.
///
/// A session is `Init`, then `Connect` or `Record`, `Update` every frame, then `Disconnect` and `Deinit`.
class MultiplayerClient
{
public:
    enum State : int32_t
    {
        Off,
        Discovering,
        Connected,
        Recording,
        Paused
    };

    /// Borrows the world state. Opens no socket.
    explicit MultiplayerClient(StateSync::WorldState* worldState);
    virtual ~MultiplayerClient();

    /// Opens the sockets and resets the world state. Does nothing until `Deinit` has undone it.
    void Init();
    void Deinit();

    /// Broadcasts a request; later calls of `Update` collect the answers.
    void DiscoverLocalServers();
    /// In increasing order of address.
    std::vector<ServerInfo> GetLocalServerList() const;

    /// Joins, muted, if the server has no access code or this one.
    void Connect(ServerInfo server, const std::string& accessCode);
    void Disconnect();
    /// Writes the updates to `file` instead of sending them.
    void Record(ZR::FileHandle file);
    void Pause() { m_state = Paused; }

    /// Receives and sends. Leaves a session whose server has been silent for more than five seconds. The world state's
    /// arrived drawing nodes are then those of the snapshots of this call.
    virtual void Update(float elapsedSeconds);
    virtual void Unpause() { m_state = Connected; }

    State GetState() const { return m_state; }
    bool IsActiveState() const { return m_state == Connected || m_state == Recording; }
    /// Bit n is set while the server's slot n is taken.
    uint32_t GetClientSlots() const { return m_clientSlots; }
    /// The user's slot: -1 for none, 0 while recording.
    int GetUserId() const { return m_userSlot; }
    std::set<std::string> GetRecordedProjects() const { return m_recordedProjects; }

    double GetTime() const { return m_time; }
    void SetTime(double seconds) { m_time = seconds; }
    bool GetIsMuted() const { return m_isMuted; }
    void SetIsMuted(bool isMuted) { m_isMuted = isMuted; }
    /// Set when the server's TCP port could not be reached, so that images will not arrive.
    bool GetShowTCPWarning() const { return m_showTCPWarning; }
    void SetShowTCPWarning(bool show) { m_showTCPWarning = show; }
    std::pair<bool, bool> GetAreMenusDirty() const { return m_areMenusDirty; }
    void SetAreMenusDirty(const std::pair<bool, bool>& dirty) { m_areMenusDirty = dirty; }
    void SetIsNarrationPlaying(bool isPlaying) { m_isNarrationPlaying = isPlaying; }

    /// Queues a complete datagram for the server.
    void PushUpdatePacket(Network::Packet& packet);
    /// Sends or records the one entry in `file`, in a group of datagrams if need be. The entry follows a datagram's 34
    /// byte prefix unless `startsWithEntry` is set.
    void WritePendingPacketFragments(ZR::FileHandle& file, bool startsWithEntry = false);

#ifndef SWIG
    /// A new datagram, written up to and including the entry type, for `PushUpdatePacket`.
    ZR::FileHandle CreateUpdatePacket(IStateProcessor::Types type);
    /// Advances the sequence counter.
    UDPPacketHeader NewUDPPacketHeader(PacketType type);
    static TCPPacketHeader NewTCPPacketHeader(uint64_t size) { return {size}; }

    /// Publishes the value of `entry`, its payload written in the order in which the entry's processor reads it.
    template <class... Values>
    void Publish(IStateProcessor::Types entry, const Values&... payload);
    /// Publishes a value of one of the projects; `entry` names the loaded project's value, whose row gives the
    /// attached project's entry.
    template <class... Values>
    void Publish(StateSync::ProjectSlot project, IStateProcessor::Types entry, const Values&... payload);
#endif

    // The projects and their placement
    void UpdateProjectTransform(const glm::mat4& transform);
    void UpdateAttachedProjectTransform(const glm::mat4& transform);
    void UpdateMeshTransform(const glm::mat4& transform);
    void UpdateAttachedMeshTransform(const glm::mat4& transform);
    void UpdateOpenedProject(const std::string& name);
    void UpdateAttachedProject(const std::string& name);
    /// Resizes `planes` to ten when it sends or records them.
    void UpdateCutplanes(std::vector<glm::vec4>& planes);
    void UpdateROI(const std::pair<glm::vec3, glm::vec3>& corners, bool locked, bool overlapMasks);
    void UpdateRoiMask(const MaskStroke& stroke);
    void UpdateShowHideMasks(int isShowing);
    void UpdateSpinData(bool spin);
    /// The three rotation values are only ever stored, never sent.
    void UpdateRotationCount(int count);
    void UpdateRotationDirection(const glm::vec3& direction);
    void UpdateRotationPoint(const glm::vec3& point);

    // Appearance of the volume
    void UpdateShaderVariant(int variant);
    void UpdateAttachedShaderVariant(int variant);
    void UpdateShaderRenderID(int id);
    void UpdateAttachedShaderRenderID(int id);
    void UpdateShaderUniforms(const std::string& uniforms);
    void UpdateAttachedShaderUniforms(const std::string& uniforms);
    void UpdateColorMatrix(const glm::ivec4& matrix);
    void UpdateAttachedColorMatrix(const glm::ivec4& matrix);
    void UpdateColorPalette(int palette);
    void UpdateAttachedColorPalette(int palette);
    void UpdateNewColorPalette(std::string& hash);
    void UpdateNewAttachedColorPalette(std::string& hash);
    void UpdateRasterPalette(Raster palette);
    void UpdateAttachedRasterPalette(Raster palette);
    void UpdateTransferFunctionColors(const std::vector<std::pair<float, glm::vec3>>& points);
    void UpdateTransferFunctionOpacity(const std::vector<std::pair<float, float>>& points);

    // Time series
    void UpdateTimepointID(uint32_t id);
    void UpdateAttachedTimepointID(uint32_t id);
    void UpdateIsMoviePlaying(bool isPlaying);
    void UpdateIsAttachedMoviePlaying(bool isPlaying);
    void UpdateFrameHz(uint8_t rate);
    void UpdateAttachedFrameHz(uint8_t rate);

    // Annotations
    void UpdateCountingPointUniqueID(int id);
    void UpdateCountingPoints(const std::vector<Records::ColorPoint>& points);
    void UpdateCountingPointColorMap(const std::map<int, int>& counts);
    void UpdateArrowDecorations(const std::vector<Records::Arrow>& arrows);
    void UpdateBoxDecorations(const std::vector<Records::Box>& boxes);
    void UpdateAngleMeasurements(const std::vector<Records::AngleAnchor>& angles);
    void UpdateLengthMeasurements(const std::vector<std::vector<Records::Anchor>>& lengths);
    void UpdateLabels(const std::vector<Records::PlacedLabelInfo>& labels);
    void UpdateDrawingPoints(const Records::DrawingNode& node);
    void UpdateMultiTrackingSeries(const std::map<int, Records::OnionPointSeries>& series);
    void UpdateMultiTrackingHash(const std::string& hash);
    void UpdateRayCasterTransform(const glm::mat4& transform);
    void UpdateIsRayCasterSaved(bool isSaved);
    void UpdateMVDTransform(const glm::mat4& transform);
    void UpdateMVDAxisIndex(const glm::ivec4& axes);
    void UpdateMVDSource(uint8_t source);

    // Meshes
    void UpdateSurfaceGlobalOpacity(float opacity);
    void UpdateSurfaceTagOpacities(const std::map<std::string, float>& opacities);
    /// The identity removes the mesh's own transform.
    void UpdateMeshTransforms(const std::string& meshName, const glm::mat4& transform);
    void UpdateSelectedMesh(const std::string& meshName);
    void UpdateCutMeshes(bool cut);
    void UpdateMeshCutDistance(float distance);

    // The room
    void UpdateIsRoomOn(bool isOn);
    void UpdateSkyboxID(int id);
    void UpdateRoomBrightnessValue(const float& brightness);
    void UpdateAutoBrightness(const bool& automatic);
    void UpdateConferenceTableID(uint8_t id);
    void UpdateChairCount(uint8_t count);
    void UpdateIsMirrorModeEnabled(bool enabled);
    void UpdatePartyMode(double time);
    void UpdateWhiteboardStrokes(const WhiteboardStroke& stroke);
    void UpdateShouldClearWhiteboard(bool clear);
    /// Travels over TCP; a recording keeps only the name.
    void UpdateSupplementalImage(const std::string& name, ZR::FileHandle image);

    // Presenting
    void UpdateNarrationState(uint8_t state);
    void UpdateNarrationMenuState(uint16_t state);
    void UpdateNarrationMenuTransform(const glm::mat4& transform);
    void UpdateNarrationViewerPosition(const glm::vec3& position);
    void UpdateNarrationViewerLookDirection(const glm::vec3& direction);
    void UpdateDroneCameraTransform(const glm::mat4& transform);

    // The user
    void UpdateHeadTransform(const glm::mat4& transform);
    void UpdateHandleTransforms(const glm::mat4& left, const glm::mat4& right);
    void UpdateUserName(const std::string& name);
    void UpdateUserAffiliation(const std::string& affiliation);
    void UpdateUserColor(int argb);
    void UpdateUserAvatarInfo(std::string url, uint8_t version, bool asNarrator = false);
    void UpdateUserGeometry(const std::string& geometry);
    void UpdateToolNames(const std::string& first, const std::string& second);
    void UpdateAvatarEmotion(uint8_t emotion);
    void UpdateConfetti(const std::pair<double, bool>& confetti);
    void UpdateHardwareType(uint8_t type);
    void UpdateCutplaneAngleOffset(float offset);
    /// Sends `mask` with the user's own bit replaced.
    void UpdateAreMenusOpen(uint32_t mask, bool isOpen);
    void UpdateAreLeftRadialMenusOpen(const bool& isOpen);
    void UpdateAreRightRadialMenusOpen(const bool& isOpen);
    void UpdateLeftRadialSelection(uint8_t selection);
    void UpdateRightRadialSelection(uint8_t selection);
    void UpdateIsMuted();
    /// One capture frame; anything beyond 2,708 bytes is ignored.
    virtual void UpdateAudioBuffer(const short* samples, size_t byteCount, double time);

private:
    void RefreshIdentity();
    void Receive();
    void ProcessUDPPacket(Network::Packet packet, bool isFirstOfFrame);
    void ProcessTCPPacket(Network::Packet packet);
    void ProcessDiscoveryReply(ZR::FileHandle body, uint32_t address);
    bool ProcessSnapshot(const UDPPacketHeader& header, const Network::Packet& packet, bool isFirstOfFrame);
    void TakeSlot(uint32_t slot);
    void SendOrTimeOut();
    void SendToServer(Network::Packet packet);
    void ReplayUnacknowledged();
    void WriteRecordedUpdate(std::string_view entries);

    bool IsOffline() const { return m_state == Off || m_state == Paused; }
    /// An entry type and how it is published.
    struct Rule
    {
        IStateProcessor::Types type;
        unsigned traits;

        bool Has(StateSync::PublishTrait trait) const { return traits & trait; }
    };

    static Rule GetRule(IStateProcessor::Types entry, StateSync::ProjectSlot project, unsigned extraTraits = 0);
    bool IsSilenced(const Rule& rule) const;
    uint32_t GetSlotWord(const Rule& rule) const;
    /// The entry's type and, if its payload begins with one, its user slot.
    ZR::FileHandle BeginEntry(const Rule& rule) const;
    template <class... Values>
    void PublishWith(const Rule& rule, const Values&... payload);
    void PublishEntry(const Rule& rule, ZR::FileHandle entry);
    void StoreInWorldState(const Rule& rule, ZR::FileHandle entry);
    void PublishLargeEntry(std::string_view entry);
    void PublishProjectName(StateSync::ProjectSlot project, const std::string& name);
    void PublishPlacement(StateSync::ProjectSlot project, const glm::mat4& transform);

    StateSync::WorldState* m_worldState;
    State m_state = Off;
    double m_time = 0;
    int m_userSlot = -1;
    uint32_t m_clientSlots = 0;

    ServerInfo m_serverInfo;
    int64_t m_lastHeard = 0;
    std::map<uint32_t, ServerInfo> m_discoveredServers;
    std::unique_ptr<Multiplayer::UpdateOutbox> m_outbox;
    std::unique_ptr<Multiplayer::ClientLink> m_link; ///< From `Init` to `Deinit`.

    ZR::FileHandle m_recordingFile;
    std::set<std::string> m_recordedProjects;

    std::pair<bool, bool> m_areMenusDirty{false, false};
    bool m_isNarrationPlaying = false;
    bool m_isMuted = false;
    bool m_showTCPWarning = false;
};

#ifndef SWIG
template <class... Values>
void MultiplayerClient::Publish(IStateProcessor::Types entry, const Values&... payload)
{
    PublishWith(GetRule(entry, StateSync::ProjectSlot::Loaded), payload...);
}

template <class... Values>
void MultiplayerClient::Publish(StateSync::ProjectSlot project, IStateProcessor::Types entry, const Values&... payload)
{
    PublishWith(GetRule(entry, project), payload...);
}

template <class... Values>
void MultiplayerClient::PublishWith(const Rule& rule, const Values&... payload)
{
    if (IsSilenced(rule))
        return;

    ZR::FileHandle entry = BeginEntry(rule);
    (ZRSerialisation::Write(entry, payload), ...);
    PublishEntry(rule, std::move(entry));
}
#endif
