#pragma once

#include "datalibraries/supplementalfilemanager/slideshow.h"
#include "zrframework/zrfilesystem/zrfilehandle.h"

#include <boost/filesystem/path.hpp>

#include <optional>
#include <string>

class Core;
class Raster;
struct CardRecord;

/// Shows one supplemental file at a time on the room's display: a PNG picture, or the picture of a saved card. It
/// steps through the library's active files as slides, and in a session every member shows what one of them chose.
/// A narration that plays shows the pictures it recorded; a presentation that plays shows its own pictures in place
/// of the library's.
/// Paths are relative to the product's folder of shared application data, and may not leave it. Frame thread only.
class SupplementalFileManager : public SlideShow
{
public:
    explicit SupplementalFileManager(Core* core);

    /// The file name of the picture on display; empty when there is none.
    std::string GetDisplayImageName() const { return m_displayImageName; }
    int GetSlideIndex() const override { return m_slideIndex; }

    /// An empty path, or one of another kind of file, clears the display. A path that names nothing changes nothing.
    /// In a session the picture is shown once the session carries it.
    void SetDisplayImage(const boost::filesystem::path& path);
    void SetSlideIndex(int index) override;
    /// Opens the card's project and view.
    void LaunchQZC(const boost::filesystem::path& path);
    /// Follows the session's picture.
    void Update(float seconds);

#ifndef SWIG
private:
    /// The file inside the product folder, or nothing for a path that leads elsewhere.
    std::optional<boost::filesystem::path> Resolve(const boost::filesystem::path& path) const;
    /// Nothing, with the file logged, for a card that is missing or damaged.
    static std::optional<CardRecord> ReadCard(const boost::filesystem::path& file);
    bool IsSharing() const;
    /// The display follows the world state's picture in a session and while a narration plays or is paused.
    bool IsFollowingSession() const;
    bool IsPresenting() const;

    /// A `SupplementalLibrary::SupplementalFileFormat`. The name becomes the display's only if it is shown.
    void Show(const std::string& name, int format);
    void ClearDisplayImage();
    // These show nothing, and are false, for a picture that is missing or damaged.
    bool ShowSupplementalImage(const std::string& name);
    bool ShowQZCImage(const std::string& name);
    bool ShowSharedPicture(const std::string& name);
    bool ShowPicture(const std::string& pngBytes, const std::string& name);
    void ShareSupplementalImage(const boost::filesystem::path& file) const;
    void ShareQZCThumbnail(const boost::filesystem::path& file) const;
    /// The library's file of that kind and name.
    std::optional<boost::filesystem::path> FindInLibrary(int format, const std::string& name) const;

    Core* m_core;
    /// "\n" while sharing was off at the last update.
    std::string m_sharedImageName;
    /// The session's picture at the last update, held so that a new one never takes its place in memory.
    ZR::FileHandle m_sharedImage;
    std::string m_displayImageName;
    int m_slideIndex = 0;
#endif
};

#ifndef SWIG
/// The picture centred on black bars to the display's aspect of 3:2.
Raster PlaceOnDisplayCanvas(const Raster& picture);
#endif
