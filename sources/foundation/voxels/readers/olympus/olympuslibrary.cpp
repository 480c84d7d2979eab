/*
 * Shares one initialisation among all holders of a session, and answers a request for an accessor
 * by logging that the library is unavailable.
 */
#include "foundation/voxels/readers/olympus/olympuslibrary.h"

#include "zrframework/zrstrings.h"

std::shared_ptr<void> OlympusLibrary::StartSession()
{
    std::shared_ptr<void> session = m_session.lock();
    if (!session)
    {
        Initialize(0);
        // The session owns a raw pointer to this object, which must outlive each holder. The last
        // holder to let go runs Terminate; a later StartSession initialises again.
        session = std::shared_ptr<OlympusLibrary>(this, [](OlympusLibrary* library) { library->Terminate(); });
        m_session = session;
    }
    return session;
}

OlympusLibrary::Result OlympusLibrary::GetAccessor(const wchar_t* path, Handle&)
{
    Print(LogError, "Cannot read %s: Olympus's library is not available", WideToUtf8(path).c_str());
    return NotAvailable;
}
