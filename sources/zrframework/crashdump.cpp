#include "zrframework/crashdump.h"

#include "platform/crashsignals.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "zrframework/profilerlog.h"
#include "zrframework/zrfilesystem/zrstdiofile.h"
#include "zrframework/zrscramble.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace
{
using Platform::CrashSignals;

constexpr unsigned k_dialogSeconds = 120;
constexpr unsigned k_postMortemSeconds = 5;

struct Settings
{
    std::string folder = ".";
    std::string buildNumber;
    std::string description;
    std::string logKey = CrashDump::k_defaultLogKey;
    std::function<void()> postMortem;
    std::weak_ptr<CrashSignals> installation;
};

/// Never destroyed: a static destructor may crash too.
Settings& GetSettings()
{
    static Settings& settings = *new Settings;
    return settings;
}

using FileName = std::array<char, 4096>;

FileName MakeFileName(const std::tm& time, const char* extension)
{
    const Settings& settings = GetSettings();
    FileName name;
    std::snprintf(name.data(), name.size(), "%s/%04d-%02d-%02d-(%02d-%02d)-%s-%s%s", settings.folder.c_str(),
                  time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                  settings.buildNumber.c_str(), settings.description.c_str(), extension);
    return name;
}

std::string WithoutSlashes(std::string text)
{
    std::ranges::replace(text, '/', '-');
    return text;
}

void SaveLog(const std::tm& time)
{
    std::string text = ProfilerLog::GetInstance().TryGetText();
    ZR::Scramble(text.data(), text.size(), GetSettings().logKey.c_str());

    boost::system::error_code error;
    fs::create_directories(GetSettings().folder, error);
    ZR::StdioFile(MakeFileName(time, ".txt").data(), ZR::IFile::FILE_WRITE).Write(text.data(), text.size());
}

void TellUser(const std::tm& time)
{
    const Platform::Message message{
        .caption = "Something went wrong...",
        .text = ZR::Format(
            "Tevoran encountered an error and is about to close.\n\n"
            "We have saved debugging information for this crash into a file:\n\n%s\n\n"
            "Please send us that file, along with a detailed description of what you did before the crash occurred.\n\n"
            "Having this information will help us make Tevoran better. Thanks!",
            MakeFileName(time, "").data()),
        .icon = Platform::Message::Icon::Error};
    std::fprintf(stderr, "%s\n%s\n", message.caption.c_str(), message.text.c_str());

    if (Platform::IsInteractive())
        CrashSignals::SetTimeLimit(k_dialogSeconds);
    Platform::GetDialogs()->ShowMessage(message);
}

/// In order of value and of risk: everything after the report uses the heap, and may hang or crash again.
void OnCrash(const Platform::Crash& crash)
{
    const std::tm time = Platform::GetLocalTime();
    CrashSignals::WriteReport(MakeFileName(time, ".dmp").data(), crash);
    SaveLog(time);
    TellUser(time);

    CrashSignals::SetTimeLimit(k_postMortemSeconds);
    if (GetSettings().postMortem)
        GetSettings().postMortem();
}
} // namespace

CrashDump::CrashDump()
{
    std::shared_ptr<CrashSignals> installation = GetSettings().installation.lock();
    if (!installation)
        GetSettings().installation = installation = std::make_shared<CrashSignals>(&OnCrash);
    m_installation = std::move(installation);
}

void CrashDump::AddPostMortem(std::function<void()> postMortem) { GetSettings().postMortem = std::move(postMortem); }

void CrashDump::SetBuildNumber(const std::string& buildNumber, const std::string& description)
{
    GetSettings().buildNumber = WithoutSlashes(buildNumber);
    GetSettings().description = WithoutSlashes(description);
}

void CrashDump::SetPathForSavingCrashDumps(const std::string& folder) { GetSettings().folder = folder; }

void CrashDump::SetLogKey(const std::string& key) { GetSettings().logKey = key; }

void CrashDump::DumpLog() { SaveLog(Platform::GetLocalTime()); }
