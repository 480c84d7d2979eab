#pragma once

#include "core.h"
#include "multiplayer/multiplayerclient.h"
#include "projects/transformation/itransformation.h"
#include "statesync/worldstate.h"
#include "support/application/volumetest.h"

#include <functional>
#include <type_traits>

/// Where the clients of a test find the server on this machine.
inline constexpr uint32_t k_loopback = 0x7F000001;

/// Runs a server in the application on a port that tests running beside this one do not take, and returns the port.
int ServeSession(Core& core);

/// A test of the application in a session that it serves, with one more user who lives in this process.
template <class Fixture>
class WithPeer : public Fixture
{
protected:
    /// A volume that the test opened before is opened again once the session runs, and shared with it.
    void SetUp() override
    {
        Fixture::SetUp();
        fs::path opened;
        if constexpr (std::is_base_of_v<VolumeTest, Fixture>)
            if (this->GetCore().GetProject())
                opened = this->Volume().GetPathToProjectFile();
        ServeSession(this->GetCore());
        m_peerWorld.Reset();
        for (MultiplayerClient* client : {&Own(), &m_peer})
        {
            client->Init();
            client->Connect({.address = k_loopback}, "");
            ASSERT_TRUE(Until([&] { return client->GetUserId() >= 0; }));
        }
        if constexpr (std::is_base_of_v<VolumeTest, Fixture>)
            if (!opened.empty())
                this->Open(opened);
    }

    /// Steps the application and the peer until the condition holds; false if it still does not after a minute.
    bool Until(const std::function<bool()>& condition)
    {
        return this->StepUntil([&] {
            m_peer.Update(AppTest::k_frameSeconds);
            return condition();
        });
    }

    MultiplayerClient& Own() { return *this->GetCore().GetMultiplayerClient(); }

    /// A session shows what it has opened, so the volume is opened as the menus would, for both users, until it has
    /// its place in the room. The server now and then misses the first placement and then hands out its default, so
    /// the place is sent until the other user has it.
    void OpenForBoth(const TestVolume& volume)
    {
        ASSERT_TRUE(this->App().OpenProjectByPath(volume.Write().string()));
        ASSERT_TRUE(Until([&] { return this->GetCore().GetProject() != nullptr; }));
        ASSERT_TRUE(Until([&] { return this->Volume().GetTransformation()->GetScale() < 0.5f; }));
        ASSERT_TRUE(Until([&] {
            this->Volume().SetIsTransformationDirty(true);
            return m_peerWorld.Values().projectTransformation == this->Volume().GetTransformation()->GetTransform();
        }));
    }

    StateSync::WorldState m_peerWorld;
    MultiplayerClient m_peer{&m_peerWorld};
};
