#pragma once

#include "avatarmanager/avatarfigure.h"
#include "geometryrenderer/avataremotion.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class Core;
class MultiplayerClient;
class NarrationStatus;
class TaskManager;
struct SessionServices;

namespace StateSync
{
class WorldState;
}

namespace ZR
{
class Camera;
class Program;
} // namespace ZR

#ifndef SWIG
namespace Avatar
{
struct Model;
} // namespace Avatar
#endif

/// Downloads, caches and draws the glTF models that the users of a session have chosen to be seen as.
///
/// A slot is a user's in the session, or -1 for the own user. For the frame thread, but any thread may call
/// `DownloadAvatar`, `DeleteAvatar` and `AddModel`.
class AvatarManager
{
public:
#ifndef SWIG
    /// Follows the avatars that the session's users announce, and the narrator's while a narration is replayed.
    AvatarManager(const SessionServices& session, const NarrationStatus& narration);
#else
    AvatarManager(Core* core);
#endif
    ~AvatarManager();

    /// Waits for the file. A remote user's is only cached, under its version. The own one is also entered in the
    /// settings, which count its versions, and loaded. A failure leaves the old file.
    bool DownloadAvatar(std::string url, int version = 0, int slot = -1, bool isRemote = false);
    /// Removes the own avatar's files and settings. A model that is loaded stays.
    static void DeleteAvatar();
    /// Loads the cached file of that name, or the own one, in the background. It shows after a later `Update`.
    void AddModel(int slot, std::string name = "");

    bool HasUserAvatar(int slot);
    /// Takes in what has been loaded, and follows the avatars that the session's users announce.
    void Update(float seconds);
    /// `transform` is that of a head that looks along its -z. The mouth is wide open at 0.5.
    void Draw(ZR::Camera* camera, int slot, glm::mat4 transform, float mouth, Avatar::Emotion emotion);

#ifndef SWIG
    static constexpr int k_ownSlot = -1;

    /// Whether a user's avatar is being downloaded or loaded.
    bool IsFetching(int slot) const;
#endif

private:
    struct Seat
    {
        std::string modelName;
        /// Until the eyes next close; none until the avatar is first drawn.
        std::optional<float> secondsToBlink;
        bool isDownloading = false;
        bool isLoading = false;
    };

    static bool IsSlot(int slot);
    Seat& GetSeat(int slot) { return m_seats[slot - k_ownSlot]; }

    void UpdateBlinking(float seconds);
    void FollowSession();
    void Follow(int slot, const std::string& url, int version);
    void Download(int slot, const std::string& url, int version);
    void Bind(int slot, const std::string& name, std::shared_ptr<const Avatar::Model> model);
    Avatar::Expression GetExpression(int slot, Avatar::Emotion emotion);

    const MultiplayerClient& m_client;
    const StateSync::WorldState& m_state;
    const NarrationStatus& m_narration;
    std::array<Seat, 33> m_seats;
    std::map<std::string, std::unique_ptr<Avatar::Figure>> m_figures;
    /// Models that could not be had, and when to try again.
    std::map<std::string, float> m_secondsToRetry;
    std::unique_ptr<TaskManager> m_tasks;
    ZR::Program* m_program = nullptr;
    Avatar::AttributeLocations m_locations;
};
