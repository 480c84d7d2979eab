/*
 * Puts one picture on the room's display and keeps its name. Outside a session, SetDisplayImage
 * checks the path and goes straight to Show, which finds the bytes in the playing presentation,
 * the library or the world state and ends in ShowPicture. In a session it hands the file to a
 * worker instead, whose continuation publishes the picture; Update, called over and over, notices
 * the change in the world state and calls Show on each member, the sender included. Slides are a
 * layer on top: SetSlideIndex picks a path from the library's active files and passes it to
 * SetDisplayImage.
 */
#include "datalibraries/supplementalfilemanager/supplementalfilemanager.h"

#include "common/base64.h"
#include "core.h"
#include "datalibraries/cardmanager/cardmanager.h"
#include "datalibraries/cards/cardrecord.h"
#include "datalibraries/formats/presentationfile.h"
#include "datalibraries/supplementallibrary.h"
#include "foundation/voxels/imagefiles/imagecodecs.h"
#include "foundation/voxels/imagefiles/saveimage.h"
#include "foundation/voxels/raster.h"
#include "multiplayer/multiplayerclient.h"
#include "narration/narrationplayer.h"
#include "presentations/presentationmanager.h"
#include "room/roommanager.h"
#include "stage/podium.h"
#include "stage/preview.h"
#include "statesync/worldstate.h"
#include "taskmanager/taskmanager.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"
#include "zrframework/zrfilesystem/zrsafefiles.h"
#include "zrframework/zrlog.h"

#include <boost/filesystem/operations.hpp>

namespace fs = boost::filesystem;

namespace
{
/// A shared card travels as a picture of this size.
constexpr glm::ivec3 k_sharedCardSize(640, 360, 1);
constexpr float k_displayAspect = 1.5f;
constexpr int k_displayOff = 0;
/// `m_sharedImageName` while nothing was shared at the last update; no file has this name.
const std::string k_notSharing = "\n";

std::string FileName(const fs::path& path) { return path.filename().string(); }

/// The card's picture, as PNG bytes.
std::string CardPicture(const CardRecord& card) { return Base64Decode(card.m_imageDataFull); }

/// Invalid for bytes that are not a whole PNG file, as a card without its picture or a damaged one from a peer.
Raster DecodePicture(const std::string& png)
{
    try
    {
        return DecodePNG({reinterpret_cast<const uint8_t*>(png.data()), png.size()});
    }
    catch (const std::exception&)
    {
        return {};
    }
}

/// What a session carries of a card: its picture, reduced, with its first row at the bottom.
std::string SharedCardPicture(const CardRecord& card)
{
    // An empty result stands for a card without a readable picture, and keeps ShareQZCThumbnail
    // from publishing anything.
    const Raster picture = DecodePicture(CardPicture(card));
    if (!picture.Valid())
        return {};
    const std::vector<uint8_t> png = Raster2PNG(picture.Resize(k_sharedCardSize).MirrorY());
    return std::string(png.begin(), png.end());
}

/// The playing presentation's own file of that name.
std::optional<PresentationFile::SupplementaryFile> FindInPresentation(const Core& core, const std::string& name)
{
    const PresentationFile presentation = core.GetPresentationManager()->GetCurrentPresentation();
    for (const PresentationFile::SupplementaryFile& entry : presentation.files)
    {
        // Compared as paths, element by element, so a doubled slash makes no difference.
        if (fs::path(entry.name) == fs::path(name))
            return entry;
    }
    return std::nullopt;
}

/// Nothing, with the entry logged, for a card that is damaged.
std::optional<CardRecord> ReadEmbeddedCard(const PresentationFile::SupplementaryFile& entry)
{
    try
    {
        // Starts at the first byte, wherever an earlier read left the handle.
        entry.file.Seek(0);
        CardRecord card;
        ReadCardRecord(entry.file, card);
        return card;
    }
    catch (const std::exception& error)
    {
        QZERROR("The presentation's card %s is damaged: %s", entry.name.c_str(), error.what());
    }
    return std::nullopt;
}
} // namespace

// Grows one side of the canvas and leaves the picture at its own size. 1920 x 1080 is wider than
// 3:2, so the canvas becomes 1920 x 1280 with bars of 100 rows; 600 x 800 is narrower and gets
// 1200 x 800 with bars of 300 columns. The picture must be valid, as its height is a divisor.
Raster PlaceOnDisplayCanvas(const Raster& picture)
{
    const glm::ivec3 size = picture.GetSize();
    glm::ivec3 canvasSize = size;
    if (float(size.x) / float(size.y) >= k_displayAspect)
        canvasSize.y = int(float(size.x) * 0.6666667f);
    else
        canvasSize.x = int(float(size.y) * k_displayAspect);
    Raster canvas = Raster::ConstructEmpty(picture.GetDataType(), canvasSize);
    canvas.Place(picture, {(canvasSize.x - size.x) / 2, int(float(canvasSize.y - size.y) * 0.5f), 0});
    return canvas;
}

// The core must have its supplemental library by now. An index equal to the number of active files
// means that no slide is shown.
SupplementalFileManager::SupplementalFileManager(Core* core)
    : m_core(core), m_slideIndex(int(core->GetSupplementalLibrary()->GetActiveFilesList().size()))
{
}

// Links and ".." are resolved before the comparison, so neither can lead out unnoticed. A file
// that does not exist still resolves, and callers have to check for it themselves.
std::optional<fs::path> SupplementalFileManager::Resolve(const fs::path& path) const
{
    boost::system::error_code error;
    const fs::path root = fs::weakly_canonical(ZR::FileSystem::GetAbsolutePath("", ZR::Location::ProgramData), error);
    const fs::path file = fs::weakly_canonical(ZR::FileSystem::GetAbsolutePath(path, ZR::Location::ProgramData), error);
    if (error)
        return std::nullopt;
    // Both are canonical, so a file inside begins with every element of the root.
    auto element = file.begin();
    // Whole elements are compared, not characters: with the root /data/app, the file /data/app2/x
    // fails at app2, although the root's text is a prefix of it. A path shorter than the root runs
    // out of elements and fails as well.
    for (const fs::path& part : root)
    {
        if (element == file.end() || *element++ != part)
        {
            QZWARNING("%s lies outside the supplemental files, and is not shown.", path.string().c_str());
            return std::nullopt;
        }
    }
    return file;
}

// Static, so that the worker in ShareQZCThumbnail can call it without the manager. The check for
// the file is inside the try block because it can throw too.
std::optional<CardRecord> SupplementalFileManager::ReadCard(const fs::path& file)
{
    try
    {
        if (fs::is_regular_file(file))
            return CardManager::GetSupplementalCard(file);
        QZERROR("The card %s is missing.", file.string().c_str());
    }
    catch (const std::exception& error)
    {
        QZERROR("The card %s is damaged: %s", file.string().c_str(), error.what());
    }
    return std::nullopt;
}

// Recording does not count as sharing: pictures are then shown directly, and ShowPicture reports
// their names.
bool SupplementalFileManager::IsSharing() const
{
    return m_core->GetMultiplayerClient()->GetState() == MultiplayerClient::Connected;
}

bool SupplementalFileManager::IsFollowingSession() const
{
    return m_core->GetNarrationPlayer()->IsReplaying() || IsSharing();
}

bool SupplementalFileManager::IsPresenting() const
{
    return m_core->GetPresentationManager()->GetState() == PresentationManager::Playing;
}

void SupplementalFileManager::SetDisplayImage(const fs::path& path)
{
    m_core->GetNarrationPlayer()->RequireSupplementalFile(FileName(path));
    // An empty path resolves to the root folder itself. That exists, so it passes both checks and
    // reaches the default case, which clears the display.
    const std::optional<fs::path> file = Resolve(path);
    if (!file)
        return;
    boost::system::error_code error;
    if (fs::status(*file, error).type() == fs::file_not_found)
        return;

    switch (SupplementalLibrary::GetFileFormat(path))
    {
    case SupplementalLibrary::PNG:
        // Nothing is shown yet while sharing. This display changes through Update, by the same
        // route as those of the other members.
        if (IsSharing())
            return ShareSupplementalImage(*file);
        return Show(FileName(path), SupplementalLibrary::PNG);
    case SupplementalLibrary::QZC:
        if (IsSharing())
            return ShareQZCThumbnail(*file);
        return Show(FileName(path), SupplementalLibrary::QZC);
    default:
        return ClearDisplayImage();
    }
}

void SupplementalFileManager::SetSlideIndex(int index)
{
    const std::vector<fs::path> slides = m_core->GetSupplementalLibrary()->GetActiveFilesList();
    const int count = int(slides.size());
    // Has to come before the next test. With 3 files, 4 becomes 0 and shows the first, while 3 and
    // -1 clear the display. With no files, every index ends up negative or equal to the count, so
    // the empty list is not accessed.
    if (index > count)
        index = 0;
    if (index < 0 || index == count)
    {
        m_slideIndex = count;
        SetDisplayImage({});
        return;
    }
    // Set whether or not the picture can be shown, so that stepping on gets past a damaged file.
    m_slideIndex = index;
    SetDisplayImage(slides[size_t(index)]);
}

void SupplementalFileManager::LaunchQZC(const fs::path& path)
{
    const std::optional<fs::path> file = Resolve(path);
    // A path that leads outside, a missing card and a damaged one all end here, with the open
    // project left as it is.
    const std::optional<CardRecord> card = file ? ReadCard(*file) : std::nullopt;
    if (!card)
        return;
    CardManager& cards = *m_core->GetCardManager();
    if (card->m_has_2)
        cards.RestoreState(*card, card->m_projectName_2);
    else
        cards.RestoreState(*card, true, false);
}

// Acts on changes in the world state, not on its content, so a picture that could not be shown is
// not tried again at every update.
void SupplementalFileManager::Update(float)
{
    if (IsFollowingSession())
    {
        const StateSync::WorldState& session = *m_core->GetWorldState();
        const std::string shared = session.m_supplementalImageName;
        // Another picture under the same name, as the room's TV picture always has, is shown as well.
        const bool isNewPicture =
            IsSharing() && !shared.empty() && session.m_supplementalImage.GetFile() != m_sharedImage.GetFile();
        // Replaced after the comparison above, and at each update, so that a picture counts as new
        // once.
        m_sharedImage = session.m_supplementalImage;
        if (shared != m_sharedImageName || isNewPicture)
        {
            m_sharedImageName = shared;
            // A picture that is already on display under this name is not loaded again, for
            // example when a session starts with the one shown here. An empty name differs from
            // that of a displayed picture, and clears it.
            if (shared != m_displayImageName || isNewPicture)
            {
                if (shared.empty())
                {
                    ClearDisplayImage();
                }
                else
                {
                    const std::string name = FileName(shared);
                    Show(name, SupplementalLibrary::GetFileFormat(name));
                }
            }
        }
    }
    else
    {
        // Differs from whatever name the next session or replay starts with, even an empty one, so
        // its first update is compared with the display.
        m_sharedImageName = k_notSharing;
        m_sharedImage = {};
    }

    SupplementalLibrary& library = *m_core->GetSupplementalLibrary();
    if (library.GetIsActiveDirectoryDirty())
    {
        // The old index may mean another file in the changed list, so the slides go back to "none
        // shown". The picture on display stays.
        m_slideIndex = int(library.GetActiveFilesList().size());
        library.SetIsActiveDirectoryDirty(false);
        // There may be no podium.
        if (const Podium* podium = m_core->GetPodium())
            podium->GetSlidePreview()->SetNeedsRefresh(true);
    }
}

void SupplementalFileManager::Show(const std::string& name, int format)
{
    const bool isShown = format == SupplementalLibrary::PNG   ? ShowSupplementalImage(name)
                         : format == SupplementalLibrary::QZC ? ShowQZCImage(name)
                                                              : false;
    // After a failure the former picture is still on display, so its name stays too.
    if (isShown)
        m_displayImageName = name;
}

void SupplementalFileManager::ClearDisplayImage()
{
    m_displayImageName.clear();
    m_core->GetRoom()->SetDisplayState(k_displayOff);
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // The empty name is what makes Update clear the displays of the other members.
    if (client.IsActiveState())
        client.UpdateSupplementalImage("", {});
}

std::optional<fs::path> SupplementalFileManager::FindInLibrary(int format, const std::string& name) const
{
    const auto files = m_core->GetSupplementalLibrary()->GetFiles();
    const auto ofFormat = files.find(SupplementalLibrary::SupplementalFileFormat(format));
    if (ofFormat == files.end())
        return std::nullopt;
    // The first match wins if two folders hold a file of the same name. The result still goes
    // through Resolve, and may be nothing for that reason.
    for (const fs::path& path : ofFormat->second)
    {
        if (FileName(path) == name)
            return Resolve(path);
    }
    return std::nullopt;
}

/// While a presentation plays, its own picture of that name, otherwise the library's; or else the session's, if it
/// is the one of that name.
bool SupplementalFileManager::ShowSupplementalImage(const std::string& name)
{
    // The library is not consulted while a presentation plays. An embedded picture that is found
    // but cannot be read ends the search, whereas an unreadable library file leads on to the
    // session's picture.
    if (IsPresenting())
    {
        if (const std::optional<PresentationFile::SupplementaryFile> entry = FindInPresentation(*m_core, name))
        {
            std::string bytes;
            entry->file.Seek(0);
            return entry->file.ReadAll(bytes) && ShowPicture(bytes, name);
        }
    }
    else if (const std::optional<fs::path> file = FindInLibrary(SupplementalLibrary::PNG, name))
    {
        if (const std::optional<std::string> bytes = ZR::ReadWholeFile(*file))
            return ShowPicture(*bytes, name);
    }
    return ShowSharedPicture(name);
}

bool SupplementalFileManager::ShowQZCImage(const std::string& name)
{
    std::optional<CardRecord> card;
    if (IsPresenting())
    {
        const std::optional<PresentationFile::SupplementaryFile> entry = FindInPresentation(*m_core, name);
        if (!entry)
            return ShowSharedPicture(name);
        card = ReadEmbeddedCard(*entry);
    }
    else
    {
        const std::optional<fs::path> file = FindInLibrary(SupplementalLibrary::QZC, name);
        // A member who lacks the card gets the reduced picture that ShareQZCThumbnail published
        // under the card's file name. One who has it sees the full picture from their own library.
        if (!file)
            return ShowSharedPicture(name);
        card = ReadCard(*file);
    }
    // A card that was found but is damaged shows nothing; the session's picture is not tried in
    // its place.
    return card && ShowPicture(CardPicture(*card), name);
}

/// Only the picture of that name: another one may still be in the session from before.
bool SupplementalFileManager::ShowSharedPicture(const std::string& name)
{
    const StateSync::WorldState& session = *m_core->GetWorldState();
    std::string bytes;
    return session.m_supplementalImageName == name && session.m_supplementalImage.Valid() &&
           session.m_supplementalImage.ReadAll(bytes) && ShowPicture(bytes, name);
}

bool SupplementalFileManager::ShowPicture(const std::string& pngBytes, const std::string& name)
{
    // Checked before the room is touched, so that bad bytes leave the display as it was.
    const Raster picture = DecodePicture(pngBytes);
    if (!picture.Valid())
    {
        QZERROR("The picture %s cannot be read.", name.c_str());
        return false;
    }
    m_core->GetRoom()->DisplayRaster(PlaceOnDisplayCanvas(picture.MirrorY()), true);
    MultiplayerClient& client = *m_core->GetMultiplayerClient();
    // A recording is given the name without the bytes. Nothing is sent while connected, as the
    // picture on its way to the display is then one that the session already names.
    if (client.GetState() == MultiplayerClient::Recording)
        client.UpdateSupplementalImage(name, {});
    return true;
}

/// Read and encoded on a worker; the session learns of it on the frame thread.
void SupplementalFileManager::ShareSupplementalImage(const fs::path& file) const
{
    // The task holds the core and a copy of the path, not the manager, so it is the core that has
    // to outlive it.
    TaskManager::GetInstance().PushTask([core = m_core, file](TaskManager::Continuation& publish) {
        std::optional<std::string> bytes = ZR::ReadWholeFile(file);
        // With no continuation set, nothing is published and the session keeps its picture.
        if (!bytes)
            return;
        publish = [core, name = FileName(file), bytes = std::move(*bytes)] {
            core->GetMultiplayerClient()->UpdateSupplementalImage(name, ZR::FileHandle::CopyOf(bytes));
        };
    });
}

void SupplementalFileManager::ShareQZCThumbnail(const fs::path& file) const
{
    // Reading, decoding and reducing the card all happen on the worker; the frame thread just
    // hands over the finished bytes.
    TaskManager::GetInstance().PushTask([core = m_core, file](TaskManager::Continuation& publish) {
        const std::optional<CardRecord> card = ReadCard(file);
        std::string png = card ? SharedCardPicture(*card) : std::string();
        if (png.empty())
            return;
        publish = [core, name = FileName(file), png = std::move(png)] {
            core->GetMultiplayerClient()->UpdateSupplementalImage(name, ZR::FileHandle::CopyOf(png));
        };
    });
}
