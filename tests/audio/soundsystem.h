#pragma once

#include "support/platform/scopedenvironment.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

/// A sound system with no card and no daemon, for one test process: output goes to "output.wav" (44.1 kHz stereo
/// float) and the default microphone plays `samples` (12 kHz mono) from a file, never waiting.
class SoundSystem
{
public:
    explicit SoundSystem(const std::vector<int16_t>& samples)
        : m_configuration("ALSOFT_CONF", WriteConfiguration()),
          m_level("ALSOFT_LOGLEVEL", "0"),
          m_alsa("ALSA_CONFIG_PATH", k_systemAlsaConfiguration + std::string(":") + WriteMicrophone(samples))
    {
    }

    static std::vector<int16_t> Sine(double hertz, double seconds, double amplitude = 8000, int rate = 12000)
    {
        std::vector<int16_t> samples(size_t(seconds * rate));
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = int16_t(std::lround(amplitude * std::sin(2 * std::numbers::pi * hertz * double(i) / rate)));
        return samples;
    }

private:
    /// ALSA reads the user's file from the home folder of its first use, which a test may have moved; this one is
    /// named outright, after the system's.
    static constexpr const char* k_systemAlsaConfiguration = "/usr/share/alsa/alsa.conf";

    static std::string WriteMicrophone(const std::vector<int16_t>& samples)
    {
        std::ofstream(Absolute("microphone.raw"), std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
        const std::string path = Absolute("microphone.conf");
        std::ofstream(path) << "pcm.!default { type file slave.pcm \"null\" file \"/dev/null\" infile \""
                            << Absolute("microphone.raw") << "\" format \"raw\" }\n";
        return path;
    }

    static std::string Absolute(const std::string& name) { return std::string(std::getenv("HOME")) + "/" + name; }

    static std::string WriteConfiguration()
    {
        const std::string path = Absolute("alsoft.conf");
        std::ofstream(path) << "[general]\ndrivers=wave,alsa\n[wave]\nfile=" << Absolute("output.wav") << "\n";
        return path;
    }

    ScopedEnvironment m_configuration;
    ScopedEnvironment m_level;
    ScopedEnvironment m_alsa;
};
