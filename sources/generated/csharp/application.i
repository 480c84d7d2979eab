// The frame loop, the application and its managers.

%header_file("aboutjsonparser.h")

%ignore Core::GetHWND;
%ignore Core::InjectHWND;
%ignore Core::GetSceneServices;
%ignore Core::GetSessionServices;
%ignore Core::GetNarrationStatus;
%ignore Core::GetRoomServices;
%ignore Core::GetProjectHost;
%ignore Core::GetUploadServices;
%adopted(BaseProject* project, VoxelProject* project)
%header_file("core.h")

%ignore ::GetBuildNumber;
%ignore qzApplication::k_profilerHotKey;
%ignore qzApplication::SetVoiceWanted;
// What draws the captured frames is the application itself to the host.
%warnfilter(401) qzApplication;
%header_file("qzapplication.h")

%header_file("executiondriver.h")

// The tracks cross as opaque shared handles.
%ignore KeyFrameManager::GetWorldStateTrack;
%ignore KeyFrameManager::k_defaultTotalTime;
%header_file("keyframes/keyframemanager.h")

// Voices and narrations. The voice buffer crosses as the audio scene's own record.
%rename(AudioScene_AudioBuffer) Records::AudioBuffer;
%ignore Records::AudioBuffer::k_sampleCount;
%ignore Records::AudioBuffer::Serialise;
%header_file("foundation/records/audiobuffer.h")

%ignore AudioDeviceSelector::k_captureSampleRate;
%ignore AudioDeviceSelector::k_captureBufferSamples;
%ignore AudioDeviceSelector::ApplyDefaultDevices;
%header_file("audio/audiodeviceselector.h")

%ignore AudioScene::k_slotCount;
%ignore AudioScene::GetDeviceSelector;
%rename(GetDeviceSelector) AudioScene::GetBorrowedDeviceSelector;
%extend AudioScene {
    /// The scene keeps it.
    AudioDeviceSelector* GetBorrowedDeviceSelector() { return $self->GetDeviceSelector().get(); }
}
%header_file("audio/scene/audioscene.h")

%ignore NarrationPlayer::NarrationPlayer(const NarrationPlayer&);
%ignore NarrationPlayer::IsRecording;
%ignore NarrationPlayer::IsPlaying;
%ignore NarrationPlayer::IsPaused;
%ignore IsFollowingWorldState;
// Hosts read these sizes as 32 bits wide, like every size_t.
%apply size_t { uint64_t GetSerializedSize };
%header_file("narration/narrationplayer.h")
