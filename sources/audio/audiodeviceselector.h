#pragma once

#include <string>
#include <vector>

typedef struct ALCdevice_struct ALCdevice;
typedef struct ALCcontext_struct ALCcontext;

/// The sound output context and the microphone, with the lists to choose them from. Built with the devices of
/// "defaultAudioInput" and "defaultAudioOutput", or the system's defaults. Frame thread only; it assumes that nobody
/// else makes a sound context current.
///
/// With no sound system at all, devices and context are null: every call is then harmless, the lists and the current
/// names are empty, and building never fails or waits.
class AudioDeviceSelector
{
public:
    /// The capture format of every microphone: mono 16-bit at 12,000 Hz, with room for one second.
    static constexpr int k_captureSampleRate = 12000;
    static constexpr int k_captureBufferSamples = 12000;

    AudioDeviceSelector();
    ~AudioDeviceSelector();
    AudioDeviceSelector(const AudioDeviceSelector&) = delete;
    AudioDeviceSelector& operator=(const AudioDeviceSelector&) = delete;

    /// In the sound library's order.
    std::vector<std::string> GetAvailableInputDeviceNames();
    std::vector<std::string> GetAvailableOutputDeviceNames();
    std::string GetCurrentInputDeviceName();
    std::string GetCurrentOutputDeviceName();
    std::string GetDefaultInputDeviceName();
    std::string GetDefaultOutputDeviceName();

    /// Null when there is none.
    ALCdevice* GetCurrentInputDevice() { return m_captureDevice; }
    ALCcontext* GetCurrentOutputContext() { return m_outputContext; }

    /// Opens and starts that microphone. False if it cannot be opened; the previous one is then opened again.
    bool SetInputDevice(std::string name);
    /// Replaces the context with one on that device, which leaves every source of the old one gone. False, with the
    /// context kept, if it cannot be opened.
    bool SetOutputDevice(std::string name);

    /// Switches to the devices that "defaultAudioInput" and "defaultAudioOutput" name, each where the lists hold it.
    void ApplyDefaultDevices();

    /// Set by every change of the output context, until whoever rebuilds its sources clears it.
    bool GetIsContextDirty() const { return m_isContextDirty; }
    void SetIsContextDirty(bool isDirty) { m_isContextDirty = isDirty; }

private:
    void OpenDefaultOutput();
    void ReplaceContext(ALCdevice* device);
    bool MakeCurrentContext(ALCdevice* device);
    void CloseContext();
    void CloseCapture();

    ALCcontext* m_outputContext = nullptr;
    ALCdevice* m_captureDevice = nullptr;
    bool m_isContextDirty = false;
};
