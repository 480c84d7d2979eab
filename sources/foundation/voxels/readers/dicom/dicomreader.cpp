/*
 * Turns a list of DICOM files into one volume that is read a plane at a time. OpenFiles reads the
 * headers through ReadHeader, lets Dicom::ChooseSlices and Dicom::StackSlices pick and order the
 * files, then opens the first one to settle the voxel type, the window and either a common shift
 * or a common scale. ReadBlock later maps a plane's number to a file and a frame of it. The order
 * of m_files ties the state together: m_firstPlanes and the planes of m_scale follow it, so none
 * of them can be reordered alone. A refusal is kept as text, and ReadBlock answers with it until
 * the next OpenFiles. DecodeJ2K at the end needs no reader.
 */
#include "foundation/voxels/readers/dicom/dicomreader.h"

#include "foundation/voxels/readers/dicom/dicomimage.h"
#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "foundation/voxels/readers/dicom/slicechoice.h"
#include "foundation/voxels/readers/dicom/slicestack.h"
#include "foundation/voxels/readers/readersupport.h"
#include "foundation/voxels/readers/seriesnotices.h"
#include "zrframework/zrstrings.h"
#include "zrframework/zrverify.h"

#include <dcmtk/dcmjpeg/djdecode.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <ranges>

namespace
{
/// The decoders' registry keeps a flag of its own, unguarded.
std::mutex g_codecMutex;

void LogPassingOver(const std::string& path, const DICOMReader::Header& header)
{
    Print(LogWarning, "Passing over %s as a DICOM image: %s", path.c_str(), header.reason.c_str());
}

/// Where the files are of more than one series, what they are, as the refusal names them.
std::string NameMixedSeries(const std::vector<Dicom::SeriesSummary>& series)
{
    return series.size() < 2 ? std::string()
                             : ZR::Format("they are of %zu DICOM series, which are not one volume: %s", series.size(),
                                          Dicom::NameSeries(series, series).c_str());
}

// The path comes from m_strFileName, which ReadHeader sets to the path it was given, so that the
// stacked files can be looked up again under the same key in the maps of OpenFiles.
Dicom::Slice DescribeSlice(const DICOMFileInfo& info, const Dicom::Placement& placement)
{
    // A position or location that the file does not give becomes nullopt rather than 0, which
    // would pass for a real place.
    const auto has = [](bool present, auto value) { return present ? std::optional(value) : std::nullopt; };
    return {.path = info.m_strFileName,
            .instance = static_cast<int32_t>(info.m_iImageIndex),
            .position = has(placement.hasImagePosition, info.m_fvPatientPosition),
            .location = has(placement.hasSliceLocation, info.m_fSliceLocation),
            .frames = info.m_ivSize.z,
            .orientation = placement.orientation,
            .shape = {info.m_ivSize.x, info.m_ivSize.y, info.m_iAllocated, info.m_iComponentCount},
            .pixelSpacing = {info.m_fvfAspect.x, info.m_fvfAspect.y},
            .positionDigits = placement.positionDigits};
}

/// Of the files of a series that are rounded to its scale, so many are named; the rest are counted.
constexpr size_t k_namedFiles = 3;

/// Thrown where one file of a series cannot be read, which refuses them all by its name.
struct UnreadableFile : std::runtime_error
{
    // Carries the path beside the reason, so that OpenFiles can name the file that failed; for
    // other exceptions it names the first of the stack.
    UnreadableFile(std::string path, const std::string& reason) : std::runtime_error(reason), path(std::move(path)) {}

    std::string path;
};

/// To nine digits, rounded up, so that a value within the bound is within the bound as printed.
std::string FormatBound(double bound)
{
    constexpr int digits = 9;
    // The place value of the ninth significant digit. A bound of 0.0123456789123 has a log10 whose
    // floor is -2, so the unit is 1e-10, and the bound is rounded up to 0.012345679. The bound
    // must be above 0, as the logarithm of 0 gives no unit; DescribeScale asks only then.
    const double unit = std::pow(10.0, std::floor(std::log10(bound)) - (digits - 1));
    return ZR::Format("%.*g", digits, std::ceil(bound / unit) * unit);
}

/// A file of a series whose pixels are in a transfer syntax that is not read.
struct UndecodedFile
{
    std::string path;
    std::string syntax;
};

// Each reason is worded as a clause that follows the file's name.
std::vector<LeftOutFile> ListLeftOut(const std::vector<UndecodedFile>& files)
{
    std::vector<LeftOutFile> leftOut;
    for (const UndecodedFile& file : files)
        leftOut.push_back({Dicom::BareName(file.path), "whose transfer syntax, " + file.syntax + ", is not read"});
    return leftOut;
}

/// Where no file of the series is left, as the refusal of the first of `files` says it.
std::string DescribeUndecoded(const std::vector<UndecodedFile>& files)
{
    // Expects at least one file. Three files in two syntaxes give "It and the 2 other files of its
    // series are in transfer syntaxes that are not read", then each syntax once, in the order in
    // which it is first met.
    if (files.size() == 1)
        return "Its transfer syntax, " + files.front().syntax + ", is not read";
    std::vector<std::string> syntaxes;
    for (const UndecodedFile& file : files)
        if (std::ranges::find(syntaxes, file.syntax) == syntaxes.end())
            syntaxes.push_back(file.syntax);
    const std::string others =
        files.size() == 2 ? "the other file" : ZR::Format("the %zu other files", files.size() - 1);
    return ZR::Format("It and %s of its series are in %s: %s", others.c_str(),
                      syntaxes.size() == 1 ? "a transfer syntax that is not read"
                                           : "transfer syntaxes that are not read",
                      ZR::JoinAsList(syntaxes).c_str());
}

// Compares for exact equality, and keeps the order in which the rescales are first met.
void AddOnce(std::vector<Dicom::Rescale>& rescales, const Dicom::Rescale& rescale)
{
    if (std::ranges::find(rescales, rescale) == rescales.end())
        rescales.push_back(rescale);
}

// Gathers each different rescale that the file's frames use, with the bits and the sign of its
// values, so that Dicom::ListDifferences can compare whole files without reading a pixel.
Dicom::StoredForm DescribeForm(const DICOMFileInfo& info, const DICOMReader::Header& header)
{
    Dicom::StoredForm form{{}, Dicom::CountStoredBits(info), info.m_bSigned};
    for (size_t frame = 0; frame < header.frameRescales.size(); ++frame)
        AddOnce(form.rescales, Dicom::FindRescale(header.rescale, header.frameRescales, static_cast<int>(frame)));
    // Frames beyond those listed have the file's own rescale. A plain file lists none, so the loop
    // above adds nothing and the file's rescale is added here; where every frame has its own, the
    // file's is used by no plane and stays out.
    if (std::ssize(header.frameRescales) < info.m_ivSize.z)
        AddOnce(form.rescales, Dicom::FindRescale(header.rescale, {}, 0));
    return form;
}

bool IsTwelveBit(const std::vector<Dicom::StoredForm>& forms)
{
    return std::ranges::all_of(forms, [](const Dicom::StoredForm& form) { return form.bitsStored == k_twelveBits; });
}

// Drops the fraction and keeps to what 16 bits hold: 40.7 gives 40, -100 gives 0 and 70000 gives
// 65535. The comparison is false for NaN, which gives 0 too. Without the bounds the conversion of
// such a value would be undefined.
uint16_t ToWindowValue(double value)
{
    return value > 0 ? static_cast<uint16_t>(std::min<double>(value, UINT16_MAX)) : 0;
}

/// Of a file whose pixels are of no size that it gives, what it gives: the Pixel Spacing as a notice names it, if any.
std::string DescribePixelSpacing(const std::string& ofNoSize)
{
    return ofNoSize.empty() ? std::string("no Pixel Spacing") : ofNoSize + ", which is no size of a pixel";
}

/// With the window in the units of the frame's pixels.
DICOMReader::Description Describe(const Dicom::Frame& frame, const Dicom::Window& window)
{
    const Raster& pixels = frame.pixels;
    // The depth is that of the one frame, which DescribeFirstFile replaces by the number of
    // planes, and m_pData stays null unless the caller fills it, as DecodeJ2K does.
    return {.m_dataType = pixels.GetComponentType(),
            .m_channels = static_cast<ProjectIO::Channels>(pixels.GetChannelCount()),
            .m_width = pixels.GetSize().x,
            .m_height = pixels.GetSize().y,
            .m_depth = 1,
            .m_bitDepth = pixels.GetComponentType() == ProjectIO::UINT16 ? 16 : 8,
            .m_colorchannels = static_cast<uint16_t>(pixels.GetChannelCount()),
            .m_windowWidth = ToWindowValue(window.width),
            .m_windowCenter = ToWindowValue(window.center)};
}
} // namespace

// The decoders are registered for the whole process; every reader needs them, whoever made it.
DICOMReader::DICOMReader() { RegisterDecoderCodecs(); }

// Defined here, where Dicom::Image is a complete type, as the unique_ptr to it needs; the header
// only declares that class. The decoders stay registered, since other readers may use them.
DICOMReader::~DICOMReader() = default;

// Failures come back as the header's kind and reason. The catch clauses must go from the most
// derived type to the base: NotDecoded is a NotAnImage, which is a runtime_error, so in another
// order the later ones would never be reached.
DICOMReader::Header DICOMReader::ReadHeader(const std::string& path, DICOMFileInfo& info)
{
    info.m_strFileName = path;
    Header header;
    try
    {
        // The mapping lasts only for this block, and the layout's pixel data borrows from it, so
        // that span is not carried over into the header.
        const Platform::MappedFile file(path);
        if (!file.Valid())
            throw Dicom::NotAnImage("It cannot be opened");
        // The info and the UIDs are filled in place, and keep what was stored if this throws. The
        // fields set below it keep their defaults then.
        const Dicom::Layout layout = Dicom::ParseHeader(file.GetBytes(), info, header.uids);
        header.placement = layout.placement;
        header.rescale = layout.rescale;
        header.frameRescales = layout.frameRescales;
        header.toldRescales = layout.toldRescales;
        header.toldGeometry = layout.geometryGoneOn;
        const bool hasThickness = layout.frameSpacing.thickness.has_value();
        // An image position counts as well, since it is a length in millimetres from which the
        // distance of the planes can be had, even where the file gives neither pixel spacing nor
        // thickness.
        header.hasSpacing = layout.hasPixelSpacing || hasThickness || layout.placement.hasImagePosition;
        // Sides that the file does not give keep the reader's earlier value. While OpenFiles goes
        // through its list this changes from file to file; DescribeFirstFile settles it by the
        // first file of the stack.
        if (layout.hasPixelSpacing)
            m_voxelSize = {info.m_fvfAspect.x, info.m_fvfAspect.y, m_voxelSize.z};
        if (hasThickness)
            m_voxelSize.z = info.m_fvfAspect.z;
    }
    catch (const Dicom::NotDecoded& error)
    {
        header.kind = HeaderKind::NotDecoded;
        header.reason = error.what();
        header.syntax = error.syntax;
    }
    catch (const Dicom::NotAnImage& error)
    {
        header.kind = HeaderKind::NotAnImage;
        header.reason = error.what();
    }
    catch (const std::runtime_error& error)
    {
        header.kind = HeaderKind::Damaged;
        header.reason = error.what();
    }
    return header;
}

bool DICOMReader::GetDICOMFileInfo(const std::string& path, DICOMFileInfo& info)
{
    const Header header = ReadHeader(path, info);
    // The header of a JPEG file reads whether or not its pixels do.
    const bool isRead =
        header.kind == HeaderKind::Image || (header.kind == HeaderKind::NotDecoded && info.m_bIsJPEGEncoded);
    if (!isRead)
        LogPassingOver(path, header);
    return isRead;
}

void DICOMReader::OpenFiles(const std::vector<std::string>& paths)
{
    // Whatever an earlier call left here goes first: the refusals in and after the loop just
    // return, and rely on m_files being empty already.
    m_description = {};
    m_files.clear();
    m_firstPlanes.clear();
    m_shift = 0;
    m_scale.reset();
    m_scaleNotice.clear();
    m_stackNotices.clear();
    m_notTakenNotices.clear();
    m_refusal.clear();
    m_refusedSource.clear();
    m_isInMillimetres = false;
    m_isPixelSizeUnknown = false;
    m_pixelSpacingOfNoSize.clear();
    m_pixelSpacingOfOneValue.clear();
    m_framesNotice.clear();
    std::vector<Dicom::Slice> slices;
    std::vector<Dicom::SeriesSummary> series;
    std::vector<UndecodedFile> undecoded;
    std::map<std::string, Dicom::StoredForm> forms;
    std::map<std::string, NotTaken> notTaken;
    for (const std::string& path : paths)
    {
        DICOMFileInfo info(path);
        const Header header = ReadHeader(path, info);
        // Read without one of its planes, the series would come out thinner and with the wrong spacing.
        if (header.kind == HeaderKind::Damaged)
            return Refuse(path, header.reason);
        if (header.kind == HeaderKind::NotAnImage)
        {
            LogPassingOver(path, header);
            continue;
        }
        // Set aside before it is added to `series`, so files that are not decoded have no say in
        // whether the series are mixed. They refuse the list only if no readable slice is left,
        // and are otherwise told of in a notice.
        if (header.kind == HeaderKind::NotDecoded)
        {
            undecoded.push_back({path, header.syntax});
            continue;
        }
        slices.push_back(DescribeSlice(info, header.placement));
        // Kept by path, because choosing and stacking change the order and number of the slices. A
        // path that is listed twice gives two slices but one entry.
        forms.emplace(path, DescribeForm(info, header));
        notTaken.emplace(path, NotTaken{header.toldRescales, header.toldGeometry});
        Dicom::AddToSeries(series,
                           {info.m_iSeries, header.uids.series, info.m_strSeriesDesc, info.m_strModality, {path}});
        m_isInMillimetres = m_isInMillimetres || header.hasSpacing;
    }
    // Two series can only come from files that were read, so the list has a first path to name
    // here.
    if (const std::string mixed = NameMixedSeries(series); !mixed.empty())
        return Refuse(paths.front(), mixed);
    if (slices.empty() && !undecoded.empty())
        return Refuse(undecoded.front().path, DescribeUndecoded(undecoded));
    if (slices.empty())
        return Refuse(paths.empty() ? "an empty list" : paths.front(), "there is no DICOM image");

    // Needs at least one slice, which the two refusals above ensure; the slices are moved away and
    // must not be used after this.
    Dicom::SliceChoice choice = Dicom::ChooseSlices(std::move(slices));
    // As the notices of the slices that the choice leaves out name it.
    const std::string reference = choice.slices.front().path;
    // The chosen slices are moved out here, so `reference` has to be a copy that is taken before.
    Dicom::SliceStack stack = Dicom::StackSlices(std::move(choice.slices), choice.normal);
    m_files = std::move(stack.files);
    m_sliceSpacing = stack.spacing;
    m_stackNotices = std::move(choice.notices);
    m_stackNotices.insert(m_stackNotices.end(), stack.notices.begin(), stack.notices.end());
    if (!undecoded.empty())
        m_stackNotices.insert(m_stackNotices.begin(), DescribeLeftOutFiles(reference, ListLeftOut(undecoded)));
    // Has to come before the check and DescribeFirstFile, which both take the number of planes
    // from the last entry of m_firstPlanes.
    CountPlanes(stack.frames);
    if (m_firstPlanes.back() > std::numeric_limits<int>::max())
    {
        // Refuse comes before the clearing, as the path it is given refers to an element of
        // m_files.
        Refuse(m_files.front(), "its files hold more frames than a volume can have planes");
        return m_files.clear();
    }
    try
    {
        std::vector<Dicom::StoredForm> stored;
        for (const std::string& path : m_files)
            stored.push_back(forms.at(path));
        // Goes first, as it opens m_image, from which SpaceFramesOfOneFile reads the frames and
        // their spacing.
        DescribeFirstFile(stored);
        DescribeNotTakenAsGiven(notTaken, SpaceFramesOfOneFile());
    }
    catch (const std::exception& error)
    {
        // Nothing of what was found before the failure is read.
        const auto* unreadable = dynamic_cast<const UnreadableFile*>(&error);
        // Called while m_files still has its first element, which it may name. Clearing m_files
        // afterwards leaves the reader without planes.
        Refuse(unreadable ? unreadable->path : m_files.front(), error.what());
        m_notTakenNotices.clear();
        m_description = {};
        m_scale.reset();
        m_scaleNotice.clear();
        m_files.clear();
    }
}

// Only records and logs: the caller has to return and see that m_files is empty. A refusal is
// recognised by m_refusal not being empty, so the reason must hold some text.
void DICOMReader::Refuse(const std::string& path, const std::string& reason)
{
    m_refusal = reason;
    m_refusedSource = path;
    Print(LogError, "Cannot read %s: %s", path.c_str(), reason.c_str());
}

void DICOMReader::DescribeNotTakenAsGiven(const std::map<std::string, NotTaken>& told,
                                          std::optional<Dicom::FrameSource> framesBy)
{
    std::vector<ToldFile> files;
    for (const std::string& path : m_files)
    {
        const auto found = told.find(path);
        if (found == told.end())
            continue;
        ToldFile& file = files.emplace_back(ToldFile{Dicom::BareName(path), found->second.rescales});
        // A text that spaces no frames is always told. One that does is told only if its element
        // is the one in `framesBy`; where that is nullopt, no such text matches and all of them
        // are passed over.
        for (const Dicom::GeometryGoneOn& text : found->second.geometry)
            if (!text.spacesFrames || text.spacesFrames == framesBy)
                file.values.push_back(text.told);
    }
    m_notTakenNotices = DescribeToldFiles(files);
}

void DICOMReader::DescribeFirstFile(const std::vector<Dicom::StoredForm>& forms)
{
    // This image is kept as the one read last, so reading the first plane afterwards need not open
    // the file again.
    m_image = std::make_unique<Dicom::Image>(m_files.front());
    const DICOMFileInfo& info = m_image->GetInfo();
    m_storedBits = info.m_iStored;
    const std::vector<std::string> differences = Dicom::ListDifferences(forms);
    // Lifted each by its own least value, the planes of a series would no longer agree.
    if (info.m_bSigned && differences.empty())
        m_shift = FindSeriesShift();
    // Must come before the frame is read, so that the pixels, and the window moved to their units,
    // are those of the lifted values. Where the files differ the shift is still 0, and the common
    // scale takes its place.
    m_image->SetShift(m_shift);
    const Dicom::Frame frame = m_image->ReadFrame(0);
    m_description = Describe(frame, Dicom::MoveWindow(m_image->GetWindow(), m_image->GetFileRescale(), frame));
    // Needs the description set above, whose data type bounds the scale, and overwrites its window
    // with one in the units of the common scale.
    if (!differences.empty())
        PlaceOnOneScale(m_image->GetWindow(), IsTwelveBit(forms), differences);
    m_description.m_depth = static_cast<int>(m_firstPlanes.back());
    m_voxelSize = info.m_fvfAspect;
    m_isPixelSizeUnknown = m_image->IsPixelSizeUnknown();
    m_pixelSpacingOfNoSize = m_image->GetPixelSpacingOfNoSize();
    m_pixelSpacingOfOneValue = m_image->GetPixelSpacingOfOneValue();
}

std::optional<Dicom::FrameSource> DICOMReader::SpaceFramesOfOneFile()
{
    // Leaves the spacing found by stacking as it is for several files, or for one file of a single
    // frame.
    if (m_files.size() != 1 || m_image->GetInfo().m_ivSize.z < 2)
        return std::nullopt;
    const int32_t frames = m_image->GetInfo().m_ivSize.z;
    const Dicom::FramesApart apart = Dicom::SpaceFrames(
        {m_files.front(), frames, m_image->GetFrameSpacing(), m_image->IsEnhanced(), m_isInMillimetres});
    m_sliceSpacing = apart.spacing;
    m_framesNotice = apart.notice;
    // Set after the call above, which is given the unit as the headers alone told it. An element
    // that spaces the frames is a size in millimetres too.
    m_isInMillimetres = m_isInMillimetres || apart.source.has_value();
    return apart.source;
}

// A file whose planes cannot be measured would have no place on the scale, and refuses them all.
void DICOMReader::PlaceOnOneScale(const Dicom::Window& first, bool isTwelveBit,
                                  const std::vector<std::string>& differences)
{
    // One entry for each plane of the volume, in the order of m_files and then of the frames.
    // ReadBlock and DescribeScale use the number of a plane as the index into the scale's planes,
    // so this order must stay the same as that of m_firstPlanes.
    std::vector<Dicom::StoredPlane> planes;
    for (const std::string& path : m_files)
        try
        {
            const Dicom::Image image(path);
            for (int frame = 0; frame < image.GetInfo().m_ivSize.z; ++frame)
            {
                const auto [least, greatest] = image.MeasureFrame(frame);
                planes.push_back({image.GetRescale(frame), least, greatest});
            }
        }
        catch (const std::exception& error)
        {
            throw UnreadableFile(path, error.what());
        }
    // The planes were counted from the headers, and the files are opened anew here. With another
    // count, the planes after the change would be read with the scale of a neighbour.
    Readers::Require(std::ssize(planes) == m_firstPlanes.back(), "Its files have changed since they were opened");
    const int32_t greatest = m_description.m_dataType == ProjectIO::UINT16 ? UINT16_MAX : UINT8_MAX;
    m_scale = Dicom::ChooseScale(planes, {greatest, isTwelveBit});

    const Dicom::Rescale& voxels = m_scale->voxels;
    // The inverse of v * slope + intercept. With a slope of 0.5 and an intercept of -1000, a
    // center of 40 becomes (40 + 1000) / 0.5 = 2080. The width is a difference, so the intercept
    // drops out: 400 becomes 800.
    m_description.m_windowCenter = ToWindowValue((first.center - voxels.intercept) / voxels.slope);
    m_description.m_windowWidth = ToWindowValue(first.width / voxels.slope);
    m_scaleNotice = DescribeScale(differences);
}

std::string DICOMReader::DescribeScale(const std::vector<std::string>& differences) const
{
    const Dicom::Rescale& voxels = m_scale->voxels;
    // The sign is written apart from the number, so that an intercept of -1024 reads "- 1024" and
    // not "+ -1024".
    std::string notice = ZR::Format(
        "The slices of the DICOM series of %s are stored on different scales, as their %s %s. The project brings "
        "them onto one, on which a voxel value v stands for v * %.15g %s %.15g",
        m_files.front().c_str(), ZR::JoinAsList(differences).c_str(), differences.size() == 1 ? "differs" : "differ",
        voxels.slope, voxels.intercept < 0 ? "-" : "+", std::abs(voxels.intercept));
    std::vector<std::string> rounded;
    // The planes of a file follow each other, so comparing with the last name is enough to name a
    // file of many rounded frames once.
    for (size_t plane = 0; plane < m_scale->planes.size(); ++plane)
        if (const std::string& path = m_files[FindFileOfPlane(static_cast<int>(plane))];
            !m_scale->planes[plane].isExact && (rounded.empty() || rounded.back() != Dicom::BareName(path)))
            rounded.push_back(Dicom::BareName(path));
    if (!rounded.empty())
        notice += ". The values of " + ZR::JoinFirstAsList(rounded, k_namedFiles) +
                  " fall between its steps and are rounded to the nearest";
    else if (m_scale->stretchesTwelveBits)
        notice += ". Its 12-bit values are stretched over 16 bits";
    if (const double error = m_scale->largestError; error > 0)
        notice += ", so that each stands for its value in the file within " + FormatBound(error);
    return notice;
}

/// A file that cannot be read here is named, and named again when its plane is read.
int DICOMReader::FindSeriesShift() const
{
    // m_image is the first file, already open, so the loop starts at the second. The greatest
    // shift serves the whole series: where two files need 1000 and 1024, both are lifted by 1024,
    // and equal values stay equal across planes.
    int shift = m_image->FindShift();
    for (const std::string& path : m_files | std::views::drop(1))
        shift = std::max(shift, Readers::LoggingFailure(path, [&] { return Dicom::Image(path).FindShift(); }));
    return shift;
}

// Files of 1, 3 and 1 frames give {0, 1, 4, 5}: the first plane of each file, then the total. The
// sums are of 64 bits, so that OpenFiles can see a total that an int does not hold.
void DICOMReader::CountPlanes(const std::vector<int32_t>& frames)
{
    m_firstPlanes = {0};
    for (const int32_t count : frames)
        m_firstPlanes.push_back(m_firstPlanes.back() + count);
}

size_t DICOMReader::FindFileOfPlane(int plane) const
{
    // Finds the first file that begins after the plane and steps back by one. With {0, 1, 4, 5},
    // plane 3 stops at the 4, at index 2, and so lies in file 1. A plane out of range gives the
    // first or last file, which lets ReadBlock name one when it fails. m_files must not be empty,
    // or the bounds of the clamp would be crossed.
    const auto next = std::ranges::upper_bound(m_firstPlanes, plane);
    return static_cast<size_t>(std::clamp<ptrdiff_t>(next - m_firstPlanes.begin() - 1, 0, std::ssize(m_files) - 1));
}

// To be called with m_mutex held, as ReadBlock does. The reference lasts until a call with another
// path replaces the image. A new image knows nothing of the series, so the shift has to be set
// again before a frame is read.
Dicom::Image& DICOMReader::OpenImage(const std::string& path)
{
    if (!m_image || m_image->GetInfo().m_strFileName != path)
    {
        m_image = std::make_unique<Dicom::Image>(path);
        m_image->SetShift(m_shift);
    }
    return *m_image;
}

Raster DICOMReader::ReadBlock(glm::ivec3 offset, glm::ivec3 size, int /*frame*/)
{
    // A refused series has no planes, whatever size its files have.
    if (!m_refusal.empty())
    {
        Readers::LogReadFailure(m_refusedSource, m_refusal);
        return {};
    }
    if (!QZCHECK(IsWholePlane(offset, size), "Reading arbitrary block from dicom not supported") || m_files.empty())
        return {};

    // Held until the plane is read, since another read could replace m_image, and with it the
    // image in use.
    const std::scoped_lock lock(m_mutex);
    const size_t file = FindFileOfPlane(offset.z);
    const std::string& path = m_files[file];
    return Readers::LoggingFailure(path, [&] {
        // Checked inside the lambda, so that a plane out of range is reported like any other
        // failure to read.
        Readers::RequireInside(offset, size, GetSize(), 0, 1);
        const Dicom::Image& image = OpenImage(path);
        // The number within the file: with first planes {0, 1, 4, 5}, plane 3 is frame 3 - 1 = 2
        // of file 1. The common scale below is asked by the plane's number in the volume instead.
        const auto frame = static_cast<int>(offset.z - m_firstPlanes[file]);
        const Raster plane =
            m_scale ? image.ReadFrame(frame, *m_scale, static_cast<size_t>(offset.z)) : image.ReadFrame(frame).pixels;
        // Where no size is that of most files, the series takes its size from the first file along the normal.
        if (plane.GetSize() != size || plane.GetDataType() != GetRasterType())
            throw std::runtime_error(
                ZR::Format("Its size or type differs from that of the first plane, in %s", m_files.front().c_str()));
        return plane;
    });
}

glm::ivec3 DICOMReader::GetSize() const
{
    return {m_description.m_width, m_description.m_height, m_description.m_depth};
}

glm::vec3 DICOMReader::GetVoxelDimensions()
{
    // A slice spacing of 0 means that none was found, and the depth given by the first file stands
    // in for it.
    return {m_voxelSize.x, m_voxelSize.y, m_sliceSpacing != 0 ? m_sliceSpacing : m_voxelSize.z};
}

std::string DICOMReader::GetWindowString() const
{
    const int maximum = m_description.m_dataType == ProjectIO::UINT16 ? UINT16_MAX : UINT8_MAX;
    // Worked out as int, so a window that reaches past either end is cut off there rather than
    // wrapping round. In 8 bits, a center of 128 and a width of 100 give 78 / 255 and 178 / 255.
    const auto fraction = [&](int fromCenter) {
        return static_cast<float>(std::clamp(m_description.m_windowCenter + fromCenter, 0, maximum)) /
               static_cast<float>(maximum);
    };
    const int half = m_description.m_windowWidth / 2;
    return Readers::FormatWindow(fraction(-half), fraction(half));
}

std::string DICOMReader::GetVoxelUnit() const { return m_isInMillimetres ? "mm" : ""; }

std::vector<std::string> DICOMReader::GetNotices() const
{
    std::vector<std::string> notices = m_stackNotices;
    if (m_isPixelSizeUnknown)
        notices.push_back(ZR::Format("%s gives %s, so the width and height of its voxels are not known: the project "
                                     "takes each as 1%s",
                                     m_files.front().c_str(), DescribePixelSpacing(m_pixelSpacingOfNoSize).c_str(),
                                     m_isInMillimetres ? " mm" : ""));
    if (!m_pixelSpacingOfOneValue.empty())
        notices.push_back(ZR::Format("%s gives a Pixel Spacing of one value, %s, where two are meant, the height and "
                                     "the width of its pixels: the project takes each as %g mm",
                                     m_files.front().c_str(), Dicom::QuoteValues(m_pixelSpacingOfOneValue).c_str(),
                                     m_voxelSize.x));
    if (!m_framesNotice.empty())
        notices.push_back(m_framesNotice);
    // Never told together with the scale below: a shift is looked for only where the files are
    // stored alike, and a scale is chosen only where they are not.
    if (m_shift != 0)
        notices.push_back(DescribeShift());
    notices.insert(notices.end(), m_notTakenNotices.begin(), m_notTakenNotices.end());
    if (!m_scaleNotice.empty())
        notices.push_back(m_scaleNotice);
    return notices;
}

std::string DICOMReader::DescribeShift() const
{
    const char* name = m_files.front().c_str();
    // With a shift of 1000, a stored 0 stands for -1000 and a stored 65535 for 4095 - 1000 = 3095.
    if (m_storedBits == k_twelveBits)
        return ZR::Format(
            "%s holds signed 12-bit voxels, which a project stores as unsigned 16-bit ones, shifted by %d "
            "so that the least of the series is 0, then stretched over 16 bits: a stored value v stands "
            "for v * 4095 / 65535 - %d",
            name, m_shift, m_shift);
    return ZR::Format("%s holds signed %d-bit voxels, which a project stores as unsigned ones, shifted by %d so that "
                      "the least of the series is 0: a stored value v stands for v - %d",
                      name, m_storedBits, m_shift, m_shift);
}

void DICOMReader::RegisterDecoderCodecs()
{
    const std::lock_guard lock(g_codecMutex);
    DJDecoderRegistration::registerCodecs();
}

void DICOMReader::CleanupDecoderCodecs()
{
    // Takes the same lock as the registration. It ends JPEG decoding for the whole process,
    // readers in use included, until the codecs are registered again.
    const std::lock_guard lock(g_codecMutex);
    DJDecoderRegistration::cleanup();
}

// Expects the window in `info` in the units of the rescaled values, as a header gives it. The
// scale and bias in `info` are left alone, so a second call with the same `info` would move the
// window twice.
DICOMReader::Description DecodeJ2K(const uint8_t* codestream, size_t length, DICOMFileInfo& info)
{
    const Dicom::Frame frame = DecodeJ2K(codestream, length, info.m_bSigned);
    const Dicom::Window window =
        Dicom::MoveWindow({info.m_fWindowCenter, info.m_fWindowWidth}, {info.m_fScale, info.m_fBias}, frame);
    // `info` keeps the fraction of the moved window, while the description holds it as whole
    // numbers from 0 to 65535.
    info.m_fWindowCenter = static_cast<float>(window.center);
    info.m_fWindowWidth = static_cast<float>(window.width);
    DICOMReader::Description description = Describe(frame, window);
    const size_t rowBytes = frame.pixels.GetScanLineSize();
    // Owned by the caller once returned. The rows are copied one after the other with nothing
    // between them, so row y starts at rowBytes * y.
    description.m_pData = new uint8_t[rowBytes * description.m_height];
    for (int y = 0; y < description.m_height; ++y)
        std::memcpy(description.m_pData + rowBytes * y, frame.pixels.GetScanLinePtr(y, 0), rowBytes);
    return description;
}
