/*
 * Owns one OpenAL output context and one capture device, and swaps either for a device chosen by
 * name. Construction opens the system defaults first and then applies the configured names, so a
 * missing configured device still leaves the defaults in use. Output changes go through closing
 * the old context, making the new one and raising the dirty flag. The output device is not stored,
 * but fetched from its context when needed.
 */
#include "audio/audiodeviceselector.h"

#include "audio/audiodiagnostics.h"
#include "configsettings/configmanager.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstring>

namespace
{
/// A list of names, each ended by a NUL, the whole ended by an empty name.
std::vector<std::string> SplitNameList(const ALCchar* list)
{
    std::vector<std::string> names;
    // Steps over a name and its NUL: after "Mic" the pointer moves 4 characters. A null list, as
    // without a sound system, gives no names.
    for (; list && *list; list += std::strlen(list) + 1)
        names.emplace_back(list);
    return names;
}

std::string NameOf(ALCdevice* device, ALCenum what)
{
    const ALCchar* name = alcGetString(device, what);
    // Building a std::string from a null pointer is undefined, so a failed query becomes an empty
    // name.
    return name ? name : "";
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A null name asks for the system's default microphone. The device is opened but does not capture
// until it is started.
ALCdevice* OpenCapture(const char* name)
{
    return alcCaptureOpenDevice(name, AudioDeviceSelector::k_captureSampleRate, AL_FORMAT_MONO16,
                                AudioDeviceSelector::k_captureBufferSamples);
}
} // namespace

AudioDeviceSelector::AudioDeviceSelector()
{
    // Must precede the first OpenAL call below, which is when the log level is read.
    RouteAudioDiagnostics();
    OpenDefaultOutput();
    m_captureDevice = OpenCapture(nullptr);

    ApplyDefaultDevices();
}

void AudioDeviceSelector::ApplyDefaultDevices()
{
    const std::string input = ConfigManager::GetStringVariable("defaultAudioInput");
    // The list is checked first because SetInputDevice closes the current microphone before it
    // tries the new one.
    if (!input.empty() && Contains(GetAvailableInputDeviceNames(), input))
        SetInputDevice(input);
    const std::string output = ConfigManager::GetStringVariable("defaultAudioOutput");
    if (!output.empty() && Contains(GetAvailableOutputDeviceNames(), output))
        SetOutputDevice(output);
}

AudioDeviceSelector::~AudioDeviceSelector()
{
    CloseContext();
    CloseCapture();
}

void AudioDeviceSelector::OpenDefaultOutput()
{
    // Does not raise the dirty flag: this is the first context, so no sources can have been lost.
    if (ALCdevice* device = alcOpenDevice(nullptr))
        MakeCurrentContext(device);
}

void AudioDeviceSelector::ReplaceContext(ALCdevice* device)
{
    CloseContext();
    if (MakeCurrentContext(device))
        m_isContextDirty = true;
}

/// Owns `device`: it is closed again if no context can be made on it.
bool AudioDeviceSelector::MakeCurrentContext(ALCdevice* device)
{
    // Overwrites the member without freeing it, so an earlier context must be closed before this
    // is called.
    m_outputContext = alcCreateContext(device, nullptr);
    if (!m_outputContext)
    {
        alcCloseDevice(device);
        return false;
    }
    alcMakeContextCurrent(m_outputContext);
    alcProcessContext(m_outputContext);
    return true;
}

void AudioDeviceSelector::CloseContext()
{
    if (!m_outputContext)
        return;
    // Order matters: the device can be asked for only while the context exists, a context should
    // not be destroyed while current, and a device cannot be closed while it still has contexts.
    ALCdevice* device = alcGetContextsDevice(m_outputContext);
    if (alcGetCurrentContext() == m_outputContext)
        alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_outputContext);
    alcCloseDevice(device);
    m_outputContext = nullptr;
}

void AudioDeviceSelector::CloseCapture()
{
    if (m_captureDevice)
        alcCaptureCloseDevice(m_captureDevice);
    m_captureDevice = nullptr;
}

std::vector<std::string> AudioDeviceSelector::GetAvailableInputDeviceNames()
{
    return SplitNameList(alcGetString(nullptr, ALC_CAPTURE_DEVICE_SPECIFIER));
}

std::vector<std::string> AudioDeviceSelector::GetAvailableOutputDeviceNames()
{
    return SplitNameList(alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER));
}

std::string AudioDeviceSelector::GetCurrentInputDeviceName()
{
    // The null test is needed for more than safety of the call: with a null device the same query
    // returns the list of all microphones, and its first entry would pass for the current one.
    return m_captureDevice ? NameOf(m_captureDevice, ALC_CAPTURE_DEVICE_SPECIFIER) : "";
}

std::string AudioDeviceSelector::GetCurrentOutputDeviceName()
{
    return m_outputContext ? NameOf(alcGetContextsDevice(m_outputContext), ALC_ALL_DEVICES_SPECIFIER) : "";
}

std::string AudioDeviceSelector::GetDefaultInputDeviceName()
{
    return NameOf(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER);
}

std::string AudioDeviceSelector::GetDefaultOutputDeviceName()
{
    return NameOf(nullptr, ALC_DEFAULT_ALL_DEVICES_SPECIFIER);
}

bool AudioDeviceSelector::SetInputDevice(std::string name)
{
    // Read before closing, since the name comes from the open device.
    const std::string previous = GetCurrentInputDeviceName();
    CloseCapture();
    m_captureDevice = OpenCapture(name.c_str());
    const bool opened = m_captureDevice != nullptr;
    if (!opened && !previous.empty())
        m_captureDevice = OpenCapture(previous.c_str());
    // Starts whichever microphone is open now, the requested one or the previous one. The result
    // still tells whether the requested one opened.
    if (m_captureDevice)
        alcCaptureStart(m_captureDevice);
    return opened;
}

bool AudioDeviceSelector::SetOutputDevice(std::string name)
{
    // Opened before the old context is touched, so a name that does not open leaves the sound as
    // it was.
    ALCdevice* device = alcOpenDevice(name.c_str());
    if (!device)
        return false;
    ReplaceContext(device);
    // Also false if the device opened but no context could be made on it; the old context is
    // closed by then.
    return m_outputContext != nullptr;
}
