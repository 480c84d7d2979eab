#include "ipc/ipccommands.h"

#include "core.h"
#include "datalibraries/presentationlibrary.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"

namespace
{
/// Stands for "stop only" where a name is expected.
constexpr std::string_view k_singleBlank = " ";
constexpr const char* k_presentationExtension = ".qzp";
} // namespace

// The library's list belongs to the frame thread, which may be rebuilding it, so the name is looked up there.
template <>
void PlayPresentationCommand::Execute(const char* payload, size_t size)
{
    OnFrameThread([this, name = GetText(payload, size)] {
        const bool isStopOnly = name == k_singleBlank;
        if (!isStopOnly && !m_core->GetPresentationLibrary()->HasFile(name + k_presentationExtension))
            return FinishWith("No presentation named " + name + " was found.");

        PresentationManager& presentations = *m_core->GetPresentationManager();
        if (presentations.GetState() != PresentationManager::Stopped)
        {
            presentations.StopPlaying(false);
            m_core->GetNarrationPlayer()->StopPlaying();
            Reply("The current presentation is stopped.");
        }
        if (isStopOnly)
            return Finish();
        FinishWith(presentations.PlayPresentation(name, 0) ? "Started playing presentation " + name
                                                           : "Failed to play " + name);
    });
}
