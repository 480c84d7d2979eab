#include "foundation/voxels/readers/tiffstack.h"

#include "foundation/voxels/imagefiles/tifffile.h"
#include "foundation/voxels/readers/tiffreader.h"
#include "platform/fs.h"
#include "zrframework/zrstrings.h"

#include <pugixml.hpp>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <map>
#include <optional>

namespace
{
using Unsupported = TIFFReader::TIFFException;

/// A description that is not followed: the file is read as the plain stack of its pages, which loses none of them.
class NotFollowed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// The axes of a stack beyond x and y.
enum Axis
{
    Z,
    Channel,
    Time,
    AxisCount
};

/// Fastest first.
using AxisOrder = std::array<Axis, AxisCount>;

/// ImageJ's hyperstacks always run through the channels, then the slices, then the frames.
constexpr AxisOrder k_imageJOrder{Channel, Z, Time};

constexpr uint32_t k_noPage = UINT32_MAX;

struct LengthUnit
{
    double metres;
    /// How the project names it; none for a unit that is given in one of those instead.
    const char* name = nullptr;
};

/// By the names that ImageJ and OME give them. ImageJ may write the micro sign as an escape.
const std::map<std::string, LengthUnit, std::less<>> k_lengthUnits{
    {"m", {1, "m"}},      {"mm", {1e-3, "mm"}}, {"\u00B5m", {1e-6, "μm"}}, {"\\u00B5m", {1e-6, "μm"}},
    {"μm", {1e-6, "μm"}}, {"um", {1e-6, "μm"}}, {"micron", {1e-6, "μm"}},  {"nm", {1e-9, "nm"}},
    {"cm", {1e-2}},       {"\u00C5", {1e-10}},  {"pm", {1e-12}},           {"inch", {0.0254}}};

const LengthUnit* FindLengthUnit(std::string_view name)
{
    const auto found = k_lengthUnits.find(name);
    return found == k_lengthUnits.end() ? nullptr : &found->second;
}

/// Kept in the unit that the file gives, where the project has a name for it.
TIFFResolution Express(const glm::dvec3& size, const LengthUnit& unit)
{
    return unit.name ? TIFFResolution{size, unit.name} : ExpressInMetricUnit(size * unit.metres);
}

/// A stack whose sizes are known, its pages not yet placed.
TIFFStack ShapeStack(glm::ivec3 sizes)
{
    TIFFStack stack;
    stack.depth = sizes[Z];
    stack.channels = sizes[Channel];
    stack.frames = sizes[Time];
    stack.pages.assign(static_cast<size_t>(sizes[Z]) * sizes[Channel] * sizes[Time], k_noPage);
    return stack;
}

/// Without overflow; exact as far as any file could hold them.
double CountPlanes(const glm::ivec3& sizes) { return double(sizes.x) * double(sizes.y) * double(sizes.z); }

glm::ivec3 SizesOf(const TIFFStack& stack)
{
    glm::ivec3 sizes;
    sizes[Z] = stack.depth;
    sizes[Channel] = stack.channels;
    sizes[Time] = stack.frames;
    return sizes;
}

/// Gives `count` planes, which follow one another in `order` from the plane at `start`, the pages from `firstPage` on.
void PlacePages(TIFFStack& stack, const AxisOrder& order, glm::ivec3 start, uint64_t firstPage, uint64_t count)
{
    const glm::ivec3 sizes = SizesOf(stack);
    uint64_t index = 0;
    for (int i = AxisCount - 1; i >= 0; --i)
        index = index * sizes[order[i]] + start[order[i]];
    if (index + count > stack.pages.size())
        throw Unsupported("its description places more planes than its sizes hold");

    for (uint64_t plane = index; plane < index + count; ++plane)
    {
        glm::ivec3 at;
        for (uint64_t rest = plane; const Axis axis : order)
        {
            at[axis] = static_cast<int>(rest % sizes[axis]);
            rest /= sizes[axis];
        }
        stack.pages[(static_cast<size_t>(at[Time]) * stack.depth + at[Z]) * stack.channels + at[Channel]] =
            static_cast<uint32_t>(std::min<uint64_t>(firstPage + plane - index, k_noPage));
    }
}

void CheckPages(const TIFFStack& stack, size_t pageCount)
{
    if (std::ranges::find(stack.pages, k_noPage) != stack.pages.end())
        throw Unsupported("its description does not say on which page each plane lies");
    if (std::ranges::any_of(stack.pages, [pageCount](uint32_t page) { return page >= pageCount; }))
        throw Unsupported(ZR::Format("its description names pages beyond the %zu that it holds", pageCount));
}

/// The pages that hold its planes, each counted once.
size_t CountPagesOfPlanes(const TIFFStack& stack)
{
    std::vector<uint32_t> pages = stack.pages;
    std::ranges::sort(pages);
    return static_cast<size_t>(std::unique(pages.begin(), pages.end()) - pages.begin());
}

/// Whether the page at `offset` could be a plane of a stack of this layout. It becomes the current page.
bool IsPageLike(TIFFFile& file, uint64_t offset, const TIFFLayout& layout)
{
    try
    {
        return TIFFSetSubDirectory(file, offset) && !TIFFIsTiled(file) && ReadTIFFLayout(file) == layout;
    }
    catch (const std::runtime_error&)
    {
        return false;
    }
}

/// Whether each page that holds none of its planes could be a plane of one stack with them.
bool AreOtherPagesLikePlanes(const TIFFStack& stack, TIFFFile& file, const TIFFLayout& layout,
                             const std::vector<uint64_t>& pages)
{
    std::vector<bool> isPlane(pages.size());
    for (const uint32_t page : stack.pages)
        isPlane[page] = true;
    bool isLike = true;
    for (size_t page = 0; isLike && page < pages.size(); ++page)
        isLike = isPlane[page] || IsPageLike(file, pages[page], layout);
    file.Check(TIFFSetSubDirectory(file, pages.front()), "its first page cannot be read again");
    return isLike;
}

/// A description whose planes leave pages out is not followed, for `reason`, unless some of those pages are of another
/// kind, which no plain stack could hold either: then its planes are read, and the pages left out are said.
void AccountForOtherPages(TIFFStack& stack, const std::string& reason, TIFFFile& file, const TIFFLayout& layout,
                          const std::vector<uint64_t>& pages)
{
    if (AreOtherPagesLikePlanes(stack, file, layout, pages))
        throw NotFollowed(reason);
    const size_t pageCount = pages.size();
    stack.notices.push_back(ZR::Format("%s: %s; not all its other pages have the size and type of its planes, so only "
                                       "its planes are read, which leaves out %zu of its %zu pages",
                                       TIFFFileName(file), reason.c_str(), pageCount - CountPagesOfPlanes(stack),
                                       pageCount));
}

/// Channels that are the samples of one page are not counted again among the pages.
int ChannelsOnPages(int channels, const TIFFLayout& layout)
{
    if (channels == 1 || layout.samplesPerPixel == 1)
        return channels;
    if (channels == layout.samplesPerPixel)
        return 1;
    throw Unsupported(ZR::Format("its description counts %d channels, and its pages hold %d samples each", channels,
                                 layout.samplesPerPixel));
}

/// The planes of these sizes on the pages from the first on, in ImageJ's order.
TIFFStack StackOfFirstPages(const glm::ivec3& sizes)
{
    TIFFStack stack = ShapeStack(sizes);
    PlacePages(stack, k_imageJOrder, glm::ivec3(0), 0, stack.pages.size());
    return stack;
}

TIFFStack PlainStack(size_t pageCount)
{
    glm::ivec3 sizes(1);
    sizes[Z] = static_cast<int>(pageCount);
    return StackOfFirstPages(sizes);
}

// ImageJ: lines of "key=value".

using ImageJFields = std::map<std::string, std::string, std::less<>>;

ImageJFields ReadImageJFields(const std::string& description)
{
    ImageJFields fields;
    for (size_t start = 0; start < description.size();)
    {
        const size_t end = std::min(description.find('\n', start), description.size());
        const std::string_view line = std::string_view(description).substr(start, end - start);
        if (const size_t equals = line.find('='); equals != line.npos)
            fields.emplace(line.substr(0, equals), line.substr(equals + 1));
        start = end + 1;
    }
    return fields;
}

std::optional<int> ParseCount(std::string_view text)
{
    int count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count < 1)
        return std::nullopt;
    return count;
}

/// A count of the description, 1 if it has none.
int ReadImageJCount(const ImageJFields& fields, std::string_view key)
{
    const auto found = fields.find(key);
    if (found == fields.end())
        return 1;
    const auto count = ParseCount(found->second);
    if (!count)
        throw Unsupported(ZR::Format("its ImageJ description has %s=%s", found->first.c_str(), found->second.c_str()));
    return *count;
}

/// The count of images, where it is a number: one that is not says nothing of the pages, and the stack is read
/// without it.
std::optional<int> ReadImageJImages(const ImageJFields& fields)
{
    const auto found = fields.find("images");
    return found == fields.end() ? std::nullopt : ParseCount(found->second);
}

std::optional<double> ReadPositive(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return value;
}

/// The plane spacing is in the description's unit. Resolution tags without a unit of length are in it too; tags in
/// inches or centimetres keep their own unit, which is then the spacing's if the description names none.
TIFFResolution ReadImageJResolution(const ImageJFields& fields, const TIFFResolutionTags& tags)
{
    const auto spacing = fields.contains("spacing") ? ReadPositive(fields.find("spacing")->second) : std::nullopt;
    const auto unitField = fields.find("unit");
    const LengthUnit* unit = unitField == fields.end() ? nullptr : FindLengthUnit(unitField->second);
    if (tags.pixelSize && tags.metresPerUnit)
    {
        const glm::dvec2 pixel = *tags.pixelSize * *tags.metresPerUnit;
        const double z = spacing ? *spacing * (unit ? unit->metres : *tags.metresPerUnit) : pixel.x;
        return ExpressInMetricUnit({pixel, z});
    }

    const glm::dvec2 pixel = tags.pixelSize.value_or(glm::dvec2(1));
    const glm::dvec3 size(pixel, spacing.value_or(pixel.x));
    if (unit)
        return Express(size, *unit);
    // ImageJ's own word for an image that is not calibrated.
    const bool isNamed = unitField != fields.end() && unitField->second != "pixel";
    return {size, isNamed ? unitField->second : ""};
}

/// Where the tags give the pixel in inches or centimetres and the description names another unit of length, some
/// programs read the tags' numbers in the description's unit. The tags are read as TIFF defines them, and that is said.
std::optional<std::string> DescribeImageJUnitConflict(const ImageJFields& fields, const TIFFResolutionTags& tags,
                                                      const TIFFResolution& resolution, const char* name)
{
    const auto unitField = fields.find("unit");
    const LengthUnit* unit = unitField == fields.end() ? nullptr : FindLengthUnit(unitField->second);
    if (!unit || !tags.pixelSize || !tags.metresPerUnit || unit->metres == *tags.metresPerUnit)
        return std::nullopt;
    const glm::vec3 size = resolution.voxelSize;
    return ZR::Format("%s: its resolution tags are in %s and its ImageJ description in %s; x and y are read in the "
                      "tags' unit, as TIFF defines them, and the spacing in the description's: %.6g × %.6g × %.6g %s",
                      name, *tags.metresPerUnit == k_lengthUnits.at("inch").metres ? "inches" : "centimetres",
                      unitField->second.c_str(), size.x, size.y, size.z, resolution.unit.c_str());
}

/// Why its counts cannot be followed, if they cannot: they must agree with one another and account for every page.
/// Throws for counts that agree and name more planes than it holds.
std::optional<std::string> FindImageJMismatch(const ImageJFields& fields, const glm::ivec3& sizes, size_t pageCount)
{
    const double planes = CountPlanes(sizes);
    if (const auto images = ReadImageJImages(fields); images && *images != planes)
        return ZR::Format("its ImageJ description counts %d images, and its channels, slices and frames make %.0f",
                          *images, planes);
    if (planes == static_cast<double>(pageCount))
        return std::nullopt;
    const std::string mismatch =
        ZR::Format("its ImageJ description counts %.0f planes, but it holds %zu pages", planes, pageCount);
    if (planes > static_cast<double>(pageCount))
        throw Unsupported(mismatch);
    return mismatch;
}

/// The planes of its counts, on its first pages. Counts that cannot be followed give the plain stack of the pages
/// instead, unless that would hold pages of another kind.
TIFFStack FollowImageJCounts(const glm::ivec3& sizes, const std::optional<std::string>& mismatch, TIFFFile& file,
                             const TIFFLayout& layout, const std::vector<uint64_t>& pages)
{
    if (mismatch && CountPlanes(sizes) > static_cast<double>(pages.size()))
        throw NotFollowed(*mismatch);
    TIFFStack stack = StackOfFirstPages(sizes);
    if (mismatch)
        AccountForOtherPages(stack, *mismatch, file, layout, pages);
    return stack;
}

/// A plain stack, or a hyperstack if it counts channels, slices or frames.
TIFFStack DescribeImageJStack(const ImageJFields& fields, TIFFFile& file, const TIFFLayout& layout,
                              const std::vector<uint64_t>& pages)
{
    const size_t pageCount = pages.size();
    glm::ivec3 sizes(1);
    if (!fields.contains("channels") && !fields.contains("slices") && !fields.contains("frames"))
    {
        // One whose count differs may have lost pages.
        const auto images = ReadImageJImages(fields);
        if (!images || static_cast<size_t>(*images) == pageCount)
            return PlainStack(pageCount);
        sizes[Z] = *images;
        return FollowImageJCounts(
            sizes, ZR::Format("its ImageJ description counts %d images, but it holds %zu pages", *images, pageCount),
            file, layout, pages);
    }

    sizes[Z] = ReadImageJCount(fields, "slices");
    sizes[Channel] = ChannelsOnPages(ReadImageJCount(fields, "channels"), layout);
    sizes[Time] = ReadImageJCount(fields, "frames");
    return FollowImageJCounts(sizes, FindImageJMismatch(fields, sizes, pageCount), file, layout, pages);
}

// OME-TIFF: OME-XML, whose first image this file holds.

std::string_view LocalName(const pugi::xml_node& node)
{
    const std::string_view name = node.name();
    return name.substr(name.find(':') + 1);
}

pugi::xml_node Child(const pugi::xml_node& node, std::string_view name)
{
    return node.find_child([name](const pugi::xml_node& child) { return LocalName(child) == name; });
}

AxisOrder ReadOMEOrder(const pugi::xml_node& pixels)
{
    const std::string order = pixels.attribute("DimensionOrder").as_string("XYZCT");
    AxisOrder axes{};
    constexpr std::string_view k_letters = "ZCT";
    bool isFollowable = order.size() == 2 + AxisCount && order.starts_with("XY");
    for (size_t i = 0; isFollowable && i < AxisCount; ++i)
    {
        const size_t axis = k_letters.find(order[2 + i]);
        isFollowable = axis != k_letters.npos && order.find(order[2 + i], 3 + i) == order.npos;
        axes[i] = static_cast<Axis>(axis);
    }
    if (!isFollowable)
        throw Unsupported("its OME dimension order " + order + " cannot be followed");
    return axes;
}

int ReadOMESize(const pugi::xml_node& pixels, const char* name)
{
    const long long size = pixels.attribute(name).as_llong(1);
    if (size < 1 || size > INT_MAX)
        throw Unsupported(ZR::Format("its OME description has %s %lld", name, size));
    return static_cast<int>(size);
}

struct PhysicalSize
{
    double size;
    const LengthUnit* unit;
};

/// None if the description gives no size, or one in a unit that is not a length.
std::optional<PhysicalSize> ReadOMEPhysicalSize(const pugi::xml_node& pixels, const std::string& axis)
{
    const pugi::xml_attribute size = pixels.attribute(("PhysicalSize" + axis).c_str());
    const LengthUnit* unit =
        FindLengthUnit(pixels.attribute(("PhysicalSize" + axis + "Unit").c_str()).as_string("\u00B5m"));
    const double value = size.as_double();
    if (!size || !unit || !(value > 0) || !std::isfinite(value))
        return std::nullopt;
    return PhysicalSize{value, unit};
}

TIFFResolution ReadOMEResolution(const pugi::xml_node& pixels, const TIFFResolutionTags& tags)
{
    const auto x = ReadOMEPhysicalSize(pixels, "X");
    if (!x)
        return tags.Resolve();
    const std::array sizes{*x, ReadOMEPhysicalSize(pixels, "Y").value_or(*x),
                           ReadOMEPhysicalSize(pixels, "Z").value_or(*x)};
    const bool isOneUnit = std::ranges::all_of(sizes, [&](const PhysicalSize& size) { return size.unit == x->unit; });
    if (isOneUnit)
        return Express({sizes[0].size, sizes[1].size, sizes[2].size}, *x->unit);
    glm::dvec3 metres;
    for (int axis = 0; axis < 3; ++axis)
        metres[axis] = sizes[axis].size * sizes[axis].unit->metres;
    return ExpressInMetricUnit(metres);
}

std::vector<pugi::xml_node> ReadTiffDataRuns(const pugi::xml_node& pixels)
{
    std::vector<pugi::xml_node> runs;
    for (const pugi::xml_node& child : pixels.children())
        if (LocalName(child) == "TiffData")
            runs.push_back(child);
    return runs;
}

/// A data set of several files names the file of each run by its name or by the UUID of its description.
void RequireRunsInFile(const std::vector<pugi::xml_node>& runs, const std::string& path, std::string_view uuid)
{
    for (const pugi::xml_node& run : runs)
    {
        const pugi::xml_node file = Child(run, "UUID");
        const pugi::xml_attribute fileName = file.attribute("FileName");
        const std::string_view fileUUID = file.text().as_string();
        if (fileName ? fs::path(fileName.value()).filename() != fs::path(path).filename()
                     : !fileUUID.empty() && !uuid.empty() && fileUUID != uuid)
            throw NotFollowed(ZR::Format("its planes lie in other files too, such as %s",
                                         fileName ? fileName.value() : std::string(fileUUID).c_str()));
    }
}

/// Each TiffData gives a run of planes, in the dimension order, from a plane on and from a page on.
void PlaceOMEPages(TIFFStack& stack, const std::vector<pugi::xml_node>& runs, const AxisOrder& order)
{
    if (runs.empty())
        return PlacePages(stack, order, glm::ivec3(0), 0, stack.pages.size());

    for (const pugi::xml_node& run : runs)
    {
        glm::ivec3 start;
        start[Z] = run.attribute("FirstZ").as_int();
        start[Channel] = run.attribute("FirstC").as_int();
        start[Time] = run.attribute("FirstT").as_int();
        if (glm::any(glm::lessThan(start, glm::ivec3(0))) || glm::any(glm::greaterThanEqual(start, SizesOf(stack))))
            throw Unsupported("its description places a plane outside its sizes");
        const uint64_t rest = stack.pages.size();
        const bool isWhole = runs.size() == 1 && !run.attribute("IFD");
        PlacePages(stack, order, start, run.attribute("IFD").as_ullong(),
                   run.attribute("PlaneCount").as_ullong(isWhole ? rest : 1));
    }
}

/// The first image's pixels, and how many images there are.
struct OMEImages
{
    pugi::xml_node pixels;
    size_t count = 0;
    /// That of the file that the description is in.
    std::string_view uuid;
};

/// A description without an image, such as a companion file's, names no planes of its own.
OMEImages FindOMEImages(const pugi::xml_node& ome)
{
    OMEImages images;
    images.uuid = ome.attribute("UUID").as_string();
    for (const pugi::xml_node& child : ome.children())
        if (LocalName(child) == "Image" && images.count++ == 0)
            images.pixels = Child(child, "Pixels");
    if (!images.pixels)
        throw NotFollowed("its OME description has no image");
    return images;
}

/// The pages that the image read leaves out are said. Where the description has only that image, it is not followed
/// unless they are pages of another kind.
void AccountForOtherOMEPages(TIFFStack& stack, const OMEImages& images, TIFFFile& file, const TIFFLayout& layout,
                             const std::vector<uint64_t>& pages)
{
    const size_t described = CountPagesOfPlanes(stack);
    const size_t pageCount = pages.size();
    if (images.count > 1)
    {
        std::string notice =
            ZR::Format("%s holds %zu images; only the first is read", TIFFFileName(file), images.count);
        if (described < pageCount)
            notice += ZR::Format(", which leaves out %zu of its %zu pages", pageCount - described, pageCount);
        stack.notices.push_back(notice);
    }
    else if (described < pageCount)
        AccountForOtherPages(stack,
                             ZR::Format("its OME description accounts for %zu of its %zu pages", described, pageCount),
                             file, layout, pages);
}

/// OME numbers the pages as they lie in the file, reduced-resolution ones among them; the stack numbers its planes.
void NumberByPlanes(TIFFStack& stack, const std::vector<TIFFPageEntry>& pages, const std::vector<uint64_t>& planes)
{
    std::vector<uint32_t> planeOfPage(pages.size(), k_noPage);
    for (size_t page = 0, plane = 0; page < pages.size() && plane < planes.size(); ++page)
        if (pages[page].offset == planes[plane])
            planeOfPage[page] = static_cast<uint32_t>(plane++);
    for (uint32_t& page : stack.pages)
    {
        if (planeOfPage[page] == k_noPage)
            throw NotFollowed(ZR::Format("its description places a plane on page %u, a reduced-resolution copy", page));
        page = planeOfPage[page];
    }
}

TIFFStack DescribeOMEStack(const OMEImages& images, TIFFFile& file, const TIFFLayout& layout,
                           const std::vector<TIFFPageEntry>& pages, const std::vector<uint64_t>& planes)
{
    const size_t pageCount = pages.size();
    const pugi::xml_node& pixels = images.pixels;
    const std::vector<pugi::xml_node> runs = ReadTiffDataRuns(pixels);
    RequireRunsInFile(runs, TIFFFileName(file), images.uuid);
    const AxisOrder order = ReadOMEOrder(pixels);
    glm::ivec3 sizes;
    sizes[Z] = ReadOMESize(pixels, "SizeZ");
    sizes[Channel] = ChannelsOnPages(ReadOMESize(pixels, "SizeC"), layout);
    sizes[Time] = ReadOMESize(pixels, "SizeT");
    if (const double planes = CountPlanes(sizes); planes > static_cast<double>(pageCount))
        throw Unsupported(
            ZR::Format("its OME description counts %.0f planes, but it holds %zu pages", planes, pageCount));

    TIFFStack stack = ShapeStack(sizes);
    PlaceOMEPages(stack, runs, order);
    CheckPages(stack, pageCount);
    NumberByPlanes(stack, pages, planes);
    AccountForOtherOMEPages(stack, images, file, layout, planes);
    return stack;
}

bool IsImageJDescription(const std::string& description) { return description.starts_with("ImageJ="); }

bool IsOMEDescription(const std::string& description) { return description.find("<OME") != description.npos; }

/// ImageJ and OME-TIFF describe the stack on the file's first page, which may be a preview before the planes; what
/// describes no stack there, such as a preview's caption, gives way to the first plane's.
std::string ReadStackDescription(TIFFFile& file, uint64_t firstPage, uint64_t firstPlane)
{
    if (firstPage == firstPlane)
        return ReadTIFFDescription(file);
    file.Check(TIFFSetSubDirectory(file, firstPage), "its first page cannot be read");
    std::string description = ReadTIFFDescription(file);
    file.Check(TIFFSetSubDirectory(file, firstPlane), "its first plane cannot be read again");
    const bool describesStack = IsImageJDescription(description) || IsOMEDescription(description);
    return describesStack ? description : ReadTIFFDescription(file);
}
} // namespace

TIFFStack DescribeTIFFStack(TIFFFile& file, const TIFFLayout& layout, const std::vector<TIFFPageEntry>& pages)
{
    const std::vector<uint64_t> planes = SelectTIFFPlanes(pages);
    const size_t pageCount = planes.size();
    const TIFFResolutionTags tags = ReadTIFFResolutionTags(file);
    const std::string description = ReadStackDescription(file, pages.front().offset, planes.front());
    // What a description says of the voxel size holds even where its planes cannot be found.
    TIFFResolution resolution = tags.Resolve();
    std::optional<std::string> unitConflict;
    const auto withResolution = [&](TIFFStack stack) {
        stack.resolution = resolution;
        if (unitConflict)
            stack.notices.insert(stack.notices.begin(), *unitConflict);
        return stack;
    };
    try
    {
        TIFFStack stack;
        if (IsImageJDescription(description))
        {
            const ImageJFields fields = ReadImageJFields(description);
            resolution = ReadImageJResolution(fields, tags);
            unitConflict = DescribeImageJUnitConflict(fields, tags, resolution, TIFFFileName(file));
            stack = DescribeImageJStack(fields, file, layout, planes);
        }
        else if (IsOMEDescription(description))
        {
            pugi::xml_document document;
            if (!document.load_string(description.c_str()) || LocalName(document.document_element()) != "OME")
                throw NotFollowed("its OME description cannot be read");
            const OMEImages images = FindOMEImages(document.document_element());
            resolution = ReadOMEResolution(images.pixels, tags);
            stack = DescribeOMEStack(images, file, layout, pages, planes);
        }
        else
            stack = PlainStack(pageCount);
        return withResolution(std::move(stack));
    }
    catch (const NotFollowed& reason)
    {
        TIFFStack stack = withResolution(PlainStack(pageCount));
        stack.notices.push_back(ZR::Format("%s: %s, so its %zu pages are read as the planes of one stack",
                                           TIFFFileName(file), reason.what(), pageCount));
        return stack;
    }
}
