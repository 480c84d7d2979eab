/*
 * Turns avatar addresses into models that can be drawn, by way of files in a cache folder.
 * `Update` drives the flow for other users: finished tasks hand in their results, then
 * `FollowSession` lets `Follow` pick a loaded figure, a cached file or a download for a slot. A
 * remote download merely leaves a file, which a later pass finds and loads. Tasks fetch and parse,
 * while their continuations change seats, figures and retry times during `Update`, so a task must
 * not touch that state itself.
 */
#include "avatarmanager/avatarmanager.h"

#include "application/sceneservices.h"
#include "avatarmanager/model/avatarmodel.h"
#include "configsettings/configmanager.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationstatus.h"
#include "online/http/service.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrcamera/camera.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrgl/zrgl.h"
#include "zrframework/zrlog.h"
#include "zrframework/zrshader/zrshadermanager.h"
#include "zrframework/zrstrings.h"

#include <boost/filesystem/operations.hpp>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
constexpr const char* k_folder = "avatars";
constexpr const char* k_ownFile = "avatar.glb";
// The key of the own figure in `m_figures`. Names from `GetCacheName` end in ".glb", so they do
// not collide with it.
constexpr const char* k_ownModel = "avatar";
constexpr auto k_location = ZR::Location::LocalAppData;
/// Far more than any avatar; what a peer names is not downloaded or parsed beyond it.
constexpr size_t k_maxFileBytes = 64 << 20;
constexpr float k_secondsBeforeRetry = 30;
constexpr int k_slotCount = 32;
constexpr uint8_t k_versionCount = 255;

/// The morph targets of each expression and their weights; the eyes blink while the second weight follows the timer.
struct Look
{
    std::array<int, 4> targets;
    glm::vec4 weights;
    bool blinks;
};

Look GetLook(Avatar::Emotion emotion)
{
    switch (emotion)
    {
    case Avatar::Happy:
    case Avatar::Party:
        return {{0, 2, 1, 0}, {2.0f, 0, 0.45f, 0}, true};
    case Avatar::Sad:
        return {{0, 2, 30, 40}, {2.0f, 0, 0.5f, 0.5f}, true};
    // The second place holds target 30 here instead of 2, so a blink would overwrite its 0.75;
    // hence no blinking.
    case Avatar::Angry:
        return {{0, 30, 41, 42}, {2.0f, 0.75f, 0.5f, 0.5f}, false};
    case Avatar::Inactive:
        return {{0, 2, 0, 0}, {2.0f, 1.0f, 0, 0}, false};
    default:
        return {{0, 2, 0, 0}, {2.0f, 0, 0, 0}, true};
    }
}

/// 5 to 15 seconds.
float DrawBlinkDelay() { return 5 + 10 * float(std::rand()) / float(RAND_MAX); }

fs::path GetFolder() { return ZR::FileSystem::GetAbsolutePath(k_folder, k_location); }

bool IsWebAddress(const std::string& url)
{
    const std::string lower = ZR::ToLower(url);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

/// The body of a successful GET within the size limit.
std::optional<std::string> Fetch(const std::string& url)
{
    if (!IsWebAddress(url))
        return {};
    WebUtils::UrlRequest request;
    request.SetMethod(WebUtils::UrlRequest::GET);
    request.SetUrl(url);
    const WebUtils::UrlResponsePtr response = WebUtils::Service::GetInstance().Fetch(request);
    if (!response->IsComplete() || response->GetBody().size() > k_maxFileBytes)
        return {};
    return response->GetBody();
}

std::optional<std::string> ReadFile(const fs::path& path)
{
    std::ifstream file(path.string(), std::ios::binary);
    std::string bytes;
    if (!file)
        return {};
    bytes.assign(std::istreambuf_iterator<char>(file), {});
    return bytes.size() <= k_maxFileBytes ? std::optional(bytes) : std::nullopt;
}
} // namespace

AvatarManager::AvatarManager(const SessionServices& session, const NarrationStatus& narration)
    : m_client(*session.client),
      m_state(*session.world),
      m_narration(narration),
      m_tasks(std::make_unique<TaskManager>())
{
    m_program = ZR::ShaderManager::GetInstance()->GetProgram("Avatar.fs", "Avatar.vs");
    m_program->Use();
    const GLuint id = m_program->GetProgramID();
    m_locations.position = glGetAttribLocation(id, "a_pos");
    m_locations.normal = glGetAttribLocation(id, "a_normal");
    m_locations.uv = glGetAttribLocation(id, "a_uv");
    for (int i = 0; i < 4; ++i)
        m_locations.targets[i] = glGetAttribLocation(id, ("a_target" + std::to_string(i)).c_str());
    GetSeat(k_ownSlot).secondsToBlink = DrawBlinkDelay();
}

/// The workers may still be fetching; they finish before the figures go.
AvatarManager::~AvatarManager() { m_tasks->Stop(); }

// `GetSeat` and `IsFetching` index the array unchecked, so a slot from outside has to pass this
// first: -1 maps to seat 0 and 31 to seat 32.
bool AvatarManager::IsSlot(int slot) { return slot >= k_ownSlot && slot < k_slotCount; }

bool AvatarManager::IsFetching(int slot) const
{
    const Seat& seat = m_seats[slot - k_ownSlot];
    return seat.isDownloading || seat.isLoading;
}

bool AvatarManager::DownloadAvatar(std::string url, int version, int slot, bool isRemote)
{
    const std::optional<std::string> body = Fetch(url);
    if (!body)
        return false;
    boost::system::error_code error;
    fs::create_directories(GetFolder(), error);

    // A remote download ends here without touching any member, which is why `Download` may run it
    // inside a task.
    if (isRemote)
        return ZR::ReplaceFile(GetFolder() / Avatar::GetCacheName(url, version), *body);
    if (!ZR::ReplaceFile(GetFolder() / k_ownFile, *body))
        return false;

    // Compared before the setting is overwritten. The same address counts up, 7 to 8 and 255 to 0,
    // so that `GetCacheName` yields a new name for the new contents; a different address starts at
    // 0.
    const bool isSame = url == ConfigManager::GetStringVariable("avatarGlbURL");
    const int newVersion = isSame ? (ConfigManager::GetIntVariable("avatarGlbVersion") + 1) % (k_versionCount + 1) : 0;
    if (!isSame)
        ConfigManager::SetStringVariable("avatarGlbURL", url);
    ConfigManager::SetIntVariable("avatarGlbVersion", newVersion);
    AddModel(slot);
    return true;
}

void AvatarManager::DeleteAvatar()
{
    const std::string cached = Avatar::GetCacheName(ConfigManager::GetStringVariable("avatarGlbURL"),
                                                    ConfigManager::GetIntVariable("avatarGlbVersion"));
    // The name stems from an address, so it is tested before it becomes part of a path to delete.
    if (ZR::IsPlainFileName(cached))
        ZR::FileSystem::Delete(fs::path(k_folder) / cached, k_location);
    ZR::FileSystem::Delete(fs::path(k_folder) / k_ownFile, k_location);
    ConfigManager::SetStringVariable("avatarGlbURL", "");
    ConfigManager::SetIntVariable("avatarGlbVersion", 0);
}

// Captures copies of the name and path, reads and parses in a task, and leaves the GPU upload to
// `Bind`, which runs from `Update`. It does not mark the seat as loading; `Follow` does that
// first.
void AvatarManager::AddModel(int slot, std::string name)
{
    const bool isOwn = slot == k_ownSlot;
    const std::string model = isOwn ? k_ownModel : name;
    const fs::path file = GetFolder() / (isOwn ? k_ownFile : name);
    m_tasks->PushTask([this, slot, model, file](TaskManager::Continuation& bind) {
        std::string error, warning;
        const std::optional<std::string> bytes = ReadFile(file);
        std::shared_ptr<const Avatar::Model> loaded;
        if (bytes)
            loaded = Avatar::LoadModel(*bytes, error, warning);
        if (!warning.empty())
            Print(LogInfo, "Warn: %s\n", warning.c_str());
        if (!error.empty())
            Print(LogInfo, "Err: %s\n", error.c_str());
        // Set on failure too, with a null model: `Bind` has to run in any case, or `isLoading`
        // would stay true and `FollowSession` would skip the slot from then on.
        bind = [this, slot, model, loaded] { Bind(slot, model, loaded); };
    });
}

void AvatarManager::Bind(int slot, const std::string& name, std::shared_ptr<const Avatar::Model> model)
{
    Seat& seat = GetSeat(slot);
    seat.isLoading = false;
    if (!model)
    {
        Print(LogInfo, "Failed to load the avatar.\n");
        m_secondsToRetry[name] = k_secondsBeforeRetry;
        return;
    }
    // Changed once the new model is there, so the seat keeps showing its former figure while the
    // next one loads. The own seat is looked up by `k_ownModel` and needs no name.
    if (slot != k_ownSlot)
        seat.modelName = name;
    m_figures[name] = std::make_unique<Avatar::Figure>(std::move(model));
}

bool AvatarManager::HasUserAvatar(int slot)
{
    if (!IsSlot(slot))
        return false;
    const std::string& name = slot == k_ownSlot ? k_ownModel : GetSeat(slot).modelName;
    return m_figures.contains(name);
}

void AvatarManager::Update(float seconds)
{
    // First, so that `FollowSession` below sees cleared flags and new figures in the same frame.
    m_tasks->ProcessMainThreadTasks();
    UpdateBlinking(seconds);
    for (auto retry = m_secondsToRetry.begin(); retry != m_secondsToRetry.end();)
        retry = (retry->second -= seconds) > 0 ? std::next(retry) : m_secondsToRetry.erase(retry);
    FollowSession();
}

void AvatarManager::UpdateBlinking(float seconds)
{
    for (Seat& seat : m_seats)
    {
        if (!seat.secondsToBlink)
            continue;
        float& timer = *seat.secondsToBlink;
        // Runs on below zero before a new delay is drawn, since the blink fills the last 0.4
        // seconds down to 0.
        timer = timer >= 0 ? timer - seconds : DrawBlinkDelay();
    }
}

/// Keeps every other user's avatar in step with the address and version that the user announces.
void AvatarManager::FollowSession()
{
    const int ownSlot = m_client.GetUserId();
    if (!m_state.m_isDirty || (ownSlot < 1 && !m_narration.IsReplaying()))
        return;

    StateSync::UserStrings urls = m_state.m_buffer.GetSlot(StateSync::Sections::UserAvatarURLs);
    // Padded with empty addresses, so that all 32 slots can be indexed.
    urls.resize(k_slotCount);
    if (urls[0].empty())
        GetSeat(0).modelName.clear();
    const uint32_t slots = m_client.GetClientSlots();
    for (int slot = 0; slot < k_slotCount; ++slot)
    {
        const bool isPresent = slot == 0 || (slots >> slot & 1);
        // A seat with a task under way is passed over, or the same file would be queued again on
        // the next pass.
        if (slot != ownSlot && isPresent && !urls[slot].empty() && !IsFetching(slot))
            Follow(slot, urls[slot], m_state.Values().userAvatarVersions[slot]);
    }
}

void AvatarManager::Follow(int slot, const std::string& url, int version)
{
    const std::string name = Avatar::GetCacheName(url, version);
    Seat& seat = GetSeat(slot);
    // Nothing to do if the seat already shows this version or the name failed in the last 30
    // seconds. The name comes from a peer's address and becomes part of a path, so it must be a
    // plain file name.
    if (!ZR::IsPlainFileName(name) || seat.modelName == name || m_secondsToRetry.contains(name))
        return;
    if (m_figures.contains(name))
    {
        seat.modelName = name;
    }
    else if (ZR::FileSystem::IsFile(fs::path(k_folder) / name, k_location))
    {
        seat.isLoading = true;
        AddModel(slot, name);
    }
    else
    {
        Download(slot, url, version);
    }
}

void AvatarManager::Download(int slot, const std::string& url, int version)
{
    GetSeat(slot).isDownloading = true;
    m_tasks->PushTask([this, slot, url, version](TaskManager::Continuation& done) {
        const bool isCached = DownloadAvatar(url, version, slot, true);
        done = [this, slot, isCached, name = Avatar::GetCacheName(url, version)] {
            GetSeat(slot).isDownloading = false;
            if (!isCached)
                m_secondsToRetry[name] = k_secondsBeforeRetry;
        };
    });
}

Avatar::Expression AvatarManager::GetExpression(int slot, Avatar::Emotion emotion)
{
    const Look look = GetLook(emotion);
    Avatar::Expression expression{look.targets, look.weights};
    if (!look.blinks)
        return expression;
    std::optional<float>& timer = GetSeat(slot).secondsToBlink;
    // The first draw merely starts the timer. Later the weight is a triangle over the last 0.4
    // seconds: 0 at a timer of 0.4, 0.5 at 0.3, 1 at 0.2 and 0 again at 0. Longer and negative
    // times are capped to 0.
    if (!timer)
        timer = DrawBlinkDelay();
    else
        expression.weights[1] = 1 - std::min(std::abs(1 - 5 * *timer), 1.0f);
    return expression;
}

void AvatarManager::Draw(ZR::Camera* camera, int slot, glm::mat4 transform, float mouth, Avatar::Emotion emotion)
{
    // Also checks the slot's range and that the figure exists, so the `find` below cannot miss.
    if (!HasUserAvatar(slot))
        return;
    const auto figure = m_figures.find(slot == k_ownSlot ? k_ownModel : GetSeat(slot).modelName);
    Avatar::Expression expression = GetExpression(slot, emotion);
    expression.mouth = glm::clamp(2 * mouth, 0.0f, 1.0f);

    m_program->Use();
    m_program->SetUniform("u_VP", camera->GetProjectionMatrix() * camera->GetViewMatrix());
    m_program->SetUniform("u_eyePosition", camera->GetPosition());
    // Has to be a named object: an unnamed one would end with this line, before the figure is
    // drawn.
    const ZR::ScopedCapability linearOutput(GL_FRAMEBUFFER_SRGB, false);
    figure->second->Draw(*m_program, m_locations, transform, expression);
}
