#include "foundation/voxels/readers/directorydescription.h"

#include "foundation/voxels/readers/dicom/dicomseries.h"
#include "foundation/voxels/readers/seriesnotices.h"
#include "zrframework/zrstrings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <mutex>
#include <numeric>
#include <set>

std::vector<int> DirectoryDescription::FileKeyCombo::keyPosOrder;

namespace
{
using Description = DirectoryDescription;

constexpr std::string_view k_digits = "0123456789";

constexpr std::pair<std::string_view, Description::FileType> k_extensions[] = {
    {".tif", Description::TIFF},  {".tiff", Description::TIFF}, {".ims", Description::Imaris},
    {".png", Description::PNG},   {".jpg", Description::JPEG},  {".jpeg", Description::JPEG},
    {".dcm", Description::DICOM}, {"", Description::DICOM},     {".vsi", Description::VSI},
    {".oir", Description::OIR},   {".nd2", Description::ND2},   {".czi", Description::CZI},
    {".lif", Description::LIF},   {".sld", Description::SLD},   {".sldy", Description::SLD}};

bool IsSeriesOfImages(Description::FileType type)
{
    return type == Description::TIFF || type == Description::PNG || type == Description::JPEG;
}

/// The type that the extension names, whatever the case of its letters; Invalid for one that names none.
Description::FileType TypeOfName(const fs::path& path)
{
    const std::string extension = ZR::ToLower(path.extension().string());
    const auto known = std::ranges::find(k_extensions, extension, [](const auto& entry) { return entry.first; });
    return known != std::end(k_extensions) ? known->second : Description::Invalid;
}

/// A name taken apart. Markers hold the only digits of a template, so equal templates mean names of one series.
struct KeyedName
{
    explicit KeyedName(std::string_view name)
    {
        for (size_t start; (start = name.find_first_of(k_digits)) != name.npos;)
        {
            const size_t end = std::min(name.find_first_not_of(k_digits, start), name.size());
            pieces.emplace_back(name.substr(0, start));
            pattern.append(pieces.back()).append("<" + std::to_string(keys.size()) + ">");
            keys.emplace_back(name.substr(start, end - start));
            name.remove_prefix(end);
        }
        pieces.emplace_back(name);
        pattern.append(name);
    }

    /// The name of the same pattern with other keys.
    std::string Compose(const std::vector<std::string>& otherKeys) const
    {
        std::string name;
        for (size_t i = 0; i < otherKeys.size(); ++i)
            name += pieces[i] + otherKeys[i];
        return name + pieces.back();
    }

    std::string pattern;
    std::vector<std::string> keys;
    /// The text around the keys: one more than there are keys.
    std::vector<std::string> pieces;
};

/// Orders runs of digits, of any length, by their value.
std::strong_ordering CompareNumbers(std::string_view a, std::string_view b)
{
    a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
    b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
    return std::pair(a.size(), a) <=> std::pair(b.size(), b);
}

/// The sorted names of the folder's entries that end in `suffix`.
struct Listing
{
    std::vector<std::string> files;
    /// What is not a file: a folder, a link to nothing, or a pipe, a socket or a device, whose opening could block
    /// for ever.
    std::vector<std::string> passedOver;
};

Listing ListFiles(const fs::path& folder, const std::string& suffix)
{
    Listing listing;
    boost::system::error_code error;
    for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; !error && entry != end;
         entry.increment(error))
    {
        boost::system::error_code ignored;
        std::string name = entry->path().filename().string();
        const fs::file_status status = entry->status(ignored);
        if (name.ends_with(suffix))
            (fs::is_regular_file(status) ? listing.files : listing.passedOver).push_back(std::move(name));
    }
    std::ranges::sort(listing.files);
    std::ranges::sort(listing.passedOver);
    return listing;
}

/// Where a shared UID is missing, a shared text stands for it.
bool AreAlike(const std::string& uid, const std::string& referenceUid, bool isSameOtherwise)
{
    return uid == referenceUid && (!referenceUid.empty() || isSameOtherwise);
}

/// Of a damaged file, and of one in a transfer syntax whose header cannot be read, only a UID that was read can tell it
/// apart.
bool IsPlacedByUidAlone(const Description::DicomIdentity& file)
{
    return file.isDamaged || (file.isUndecoded && file.seriesUid.empty());
}

bool IsOfSeries(const Description::DicomIdentity& file, const Description::DicomIdentity& reference)
{
    if (IsPlacedByUidAlone(file))
        return file.seriesUid.empty() || file.seriesUid == reference.seriesUid;
    return AreAlike(file.seriesUid, reference.seriesUid, file.series == reference.series);
}

bool IsOfStudy(const Description::DicomIdentity& file, const Description::DicomIdentity& reference)
{
    if (IsPlacedByUidAlone(file))
        return file.studyUid.empty() || file.studyUid == reference.studyUid;
    return AreAlike(file.studyUid, reference.studyUid, file.studyId == reference.studyId);
}

Dicom::SeriesSummary Summarise(const Description::DicomIdentity& file, std::vector<std::string> names)
{
    return {file.series, file.seriesUid, file.seriesDescription, file.modality, std::move(names)};
}

/// Empty if nothing was left out.
std::string DescribeLeftOut(const fs::path& folder, const Dicom::SeriesSummary& kept,
                            const std::vector<Dicom::SeriesSummary>& leftOut)
{
    std::vector<Dicom::SeriesSummary> all = leftOut;
    all.push_back(kept);
    std::vector<std::string> named;
    for (const Dicom::SeriesSummary& series : leftOut)
        named.push_back(Dicom::NameSeries({series}, all));
    return DescribeOtherSeries("DICOM images", folder, Dicom::NameSeries({kept}, all), named);
}

/// A key for each series: its number where no other of the study has taken it, else the first free number above
/// them all. The series at `first`, if there is one, keeps its number.
std::vector<uint32_t> KeySeries(const std::vector<Dicom::SeriesSummary>& series, size_t first)
{
    std::vector<size_t> order(series.size());
    std::iota(order.begin(), order.end(), 0);
    if (first < series.size())
    {
        const auto at = order.begin() + static_cast<ptrdiff_t>(first);
        std::rotate(order.begin(), at, at + 1);
    }

    std::vector<uint32_t> keys(series.size());
    std::set<uint32_t> taken;
    std::vector<size_t> renumbered;
    for (size_t i : order)
        if (!taken.insert(keys[i] = series[i].number).second)
            renumbered.push_back(i);
    uint32_t next = *taken.rbegin();
    for (size_t i : renumbered)
    {
        while (taken.contains(next))
            ++next;
        taken.insert(keys[i] = next);
    }
    return keys;
}

/// The number of a key; none beyond 64 bits.
std::optional<uint64_t> ReadKey(std::string_view key)
{
    uint64_t number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    return error == std::errc() && end == key.data() + key.size() ? std::optional(number) : std::nullopt;
}

/// As a key, padded with zeros as far as `neighbour` is.
std::string WriteKey(uint64_t number, const std::string& neighbour)
{
    std::string key = std::to_string(number);
    if (neighbour.starts_with('0') && key.size() < neighbour.size())
        key.insert(0, neighbour.size() - key.size(), '0');
    return key;
}

/// What the numbers of a series leave unsaid: the runs of numbers that they skip, each as the name of its first file
/// or the names of its first and last, and the files that share a number, each group as a list of names.
struct NumberingFaults
{
    std::vector<std::string> gaps;
    std::vector<std::string> repeats;
};

/// Compares the keys at `position` of the files whose other keys are alike. Files with a key beyond 64 bits are not
/// counted.
void FindNumberingFaults(const std::vector<KeyedName>& names, size_t position, NumberingFaults& faults)
{
    std::map<std::vector<std::string>, std::vector<std::pair<uint64_t, const KeyedName*>>> alike;
    for (const KeyedName& name : names)
    {
        std::vector<std::string> others = name.keys;
        others.erase(others.begin() + static_cast<ptrdiff_t>(position));
        if (const std::optional<uint64_t> number = ReadKey(name.keys[position]))
            alike[others].emplace_back(*number, &name);
    }
    for (auto& [others, files] : alike)
    {
        // Files of one number stay in the order of their names, which is the order they are read in.
        std::ranges::stable_sort(files, {}, [](const auto& file) { return file.first; });
        for (size_t i = 1; i < files.size(); ++i)
        {
            const KeyedName& before = *files[i - 1].second;
            if (files[i].first == files[i - 1].first)
            {
                size_t end = i;
                std::vector<std::string> repeated{before.Compose(before.keys)};
                for (; end < files.size() && files[end].first == files[i].first; ++end)
                    repeated.push_back(files[end].second->Compose(files[end].second->keys));
                faults.repeats.push_back(ZR::JoinAsList(repeated));
                i = end - 1;
                continue;
            }
            const uint64_t first = files[i - 1].first + 1;
            const uint64_t last = files[i].first - 1;
            if (first > last)
                continue;
            const auto nameOf = [&](uint64_t number) {
                std::vector<std::string> keys = before.keys;
                keys[position] = WriteKey(number, before.keys[position]);
                return before.Compose(keys);
            };
            faults.gaps.push_back(first == last ? nameOf(first) : nameOf(first) + " to " + nameOf(last));
        }
    }
}

/// The notices of the numbers that the series skips and of the files that share one, at each key.
std::vector<std::string> DescribeNumbering(const std::string& reference, const std::vector<KeyedName>& names)
{
    NumberingFaults faults;
    for (size_t position = 0; !names.empty() && position < names.front().keys.size(); ++position)
        FindNumberingFaults(names, position, faults);
    std::vector<std::string> notices;
    if (!faults.gaps.empty())
        notices.push_back(ZR::Format("The numbers of the series of %s skip %s: the files on either side of each gap "
                                     "are read as neighbours",
                                     reference.c_str(), ZR::JoinAsList(faults.gaps).c_str()));
    std::string repeats;
    for (const std::string& group : faults.repeats)
        repeats += (repeats.empty() ? "" : "; ") + group;
    if (!repeats.empty())
        notices.push_back(ZR::Format("Files of the series of %s share a number, and each of them is read, one after "
                                     "the other: %s",
                                     reference.c_str(), repeats.c_str()));
    return notices;
}

/// The key positions in the order that a listing compares them: from `first` on, wrapping round.
std::vector<int> OrderKeys(int first, int count)
{
    std::vector<int> order;
    for (int i = 0; i < count; ++i)
        order.push_back((i + first % count) % count);
    return order;
}

/// By the value of the keys in `order`; where they are all alike, by name.
bool ComesBefore(const Description::FileKeyCombo& a, const Description::FileKeyCombo& b, const std::vector<int>& order)
{
    for (int position : order)
        if (const auto result = CompareNumbers(a.keyValues[position], b.keyValues[position]); result != 0)
            return result < 0;
    return a.filename < b.filename;
}

/// Where two or more keys vary, which one orders the files first is a choice that the names do not make plain.
std::string DescribeOrder(const std::string& reference, const std::string& pattern,
                          std::vector<Description::FileKeyCombo> files, const std::vector<int>& order)
{
    constexpr size_t k_shownFiles = 3;
    std::ranges::sort(files, [&](const auto& a, const auto& b) { return ComesBefore(a, b, order); });
    std::string shown;
    for (size_t i = 0; i < std::min(files.size(), k_shownFiles); ++i)
        shown += (i == 0 ? "" : ", ") + files[i].filename;
    return ZR::Format("The names of the files of the series of %s differ in more than one number: they are read by "
                      "the number at <%d> in %s first, then by the next, as %s and so on",
                      reference.c_str(), order.front(), pattern.c_str(), shown.c_str());
}

/// A series of images as a notice names it: a file alone by its name, several as
/// `the series a_<0>.tif (3 files: a_0.tif to a_2.tif)`, from the lowest numbers to the highest.
std::string NameImageSeries(const std::string& pattern, const std::vector<Description::FileKeyCombo>& files)
{
    if (files.size() == 1)
        return files.front().filename;
    const std::vector<int> order = OrderKeys(0, static_cast<int>(files.front().keyValues.size()));
    const auto [first, last] =
        std::ranges::minmax(files, [&](const auto& a, const auto& b) { return ComesBefore(a, b, order); });
    return ZR::Format("the series %s (%zu files: %s to %s)", pattern.c_str(), files.size(), first.filename.c_str(),
                      last.filename.c_str());
}

/// The images of the folder, by the series that their names make, but for the series of `pattern`. Hidden files, as
/// file managers leave them, are no images.
std::map<std::string, std::vector<Description::FileKeyCombo>> FindOtherImageSeries(const fs::path& folder,
                                                                                   const std::string& pattern)
{
    std::map<std::string, std::vector<Description::FileKeyCombo>> series;
    for (const std::string& name : ListFiles(folder, "").files)
        if (KeyedName file(name);
            file.pattern != pattern && !name.starts_with('.') && IsSeriesOfImages(TypeOfName(name)))
            series[file.pattern].emplace_back(name, file.keys);
    return series;
}

/// Names the series of images in the folder beside the series of `pattern`, which is read; empty if there are none.
std::string DescribeOtherImages(const fs::path& folder, const std::string& pattern,
                                const std::vector<Description::FileKeyCombo>& files)
{
    std::vector<std::string> others;
    for (const auto& [otherPattern, otherFiles] : FindOtherImageSeries(folder, pattern))
        others.push_back(NameImageSeries(otherPattern, otherFiles));
    if (others.empty() || files.empty())
        return {};
    return DescribeOtherSeries("images", folder, NameImageSeries(pattern, files), others);
}
} // namespace

std::optional<Description::DicomIdentity> DirectoryDescription::IdentifyDicom(const fs::path& path) const
{
    return m_probes.identifyDicom ? m_probes.identifyDicom(path) : std::nullopt;
}

Description::FileType DirectoryDescription::Classify(const fs::path& path, bool ignoreExtension) const
{
    const FileType type = TypeOfName(path);
    if (IsSeriesOfImages(type) || type == Imaris)
        return type;
    if (type == DICOM || ignoreExtension)
    {
        const auto identity = IdentifyDicom(path);
        return identity && !identity->isDamaged ? DICOM : Invalid;
    }
    if (type == ND2)
        return m_probes.isNd2 && m_probes.isNd2(path) ? ND2 : Invalid;
    return type;
}

void DirectoryDescription::InspectByReferenceFile(std::string path, bool ignoreExtension)
{
    m_referenceFile = path;
    m_fileType = Invalid;
    m_notices.clear();
    boost::system::error_code error;
    if (!fs::exists(m_referenceFile, error))
        return;

    m_extension = m_referenceFile.extension().string();
    m_fileType = Classify(m_referenceFile, ignoreExtension);
    m_directory = m_referenceFile.parent_path();
    Listing listing = ListFiles(m_directory, ignoreExtension ? "" : m_extension);
    m_fileNames = std::move(listing.files);
    m_fileKeyCombos.clear();
    m_numberOfKeyPositionsWithUniqueValues = 0;
    m_keyPos = 0;

    const auto reference = m_fileType == DICOM ? IdentifyDicom(m_referenceFile) : std::nullopt;
    if (reference && reference->imageIndex)
        OrderByImageIndex(*reference);
    else
        MatchKeys(listing.passedOver);
}

void DirectoryDescription::OrderByImageIndex(const DicomIdentity& reference)
{
    // Scanners do repeat instance numbers, and each of those files is a slice.
    std::multimap<int32_t, std::string> byIndex;
    // Reading the series names them and leaves them out.
    std::set<std::string> undecoded;
    std::vector<Dicom::SeriesSummary> leftOut;
    // Of the files that are no DICOM images, only those named as the reference is are taken for its series' files.
    std::vector<LeftOutFile> unreadable;
    for (const std::string& name : m_fileNames)
    {
        const auto file = IdentifyDicom(m_directory / name);
        if (file && IsOfSeries(*file, reference))
        {
            byIndex.emplace(file->imageIndex.value_or(0), name);
            if (file->isUndecoded)
                undecoded.insert(name);
        }
        else if (file)
            Dicom::AddToSeries(leftOut, Summarise(*file, {name}));
        else if (fs::path(name).extension() == m_extension)
            unreadable.push_back({name, "which is no DICOM image that can be read"});
    }
    if (std::string notice = DescribeLeftOutFiles(m_referenceFile.string(), unreadable); !notice.empty())
        m_notices.push_back(std::move(notice));

    m_fileNames.clear();
    std::vector<std::string> decoded;
    for (const auto& [index, name] : byIndex)
    {
        m_fileNames.push_back(name);
        if (!undecoded.contains(name))
            decoded.push_back(name);
    }
    m_templateString = "<0>";
    m_keyPosCount = 1;
    if (m_fileNames.empty())
        m_fileType = Invalid;
    else if (std::string notice =
                 DescribeLeftOut(m_directory, Summarise(reference, decoded.empty() ? m_fileNames : decoded), leftOut);
             !notice.empty())
        m_notices.push_back(std::move(notice));
}

void DirectoryDescription::MatchKeys(const std::vector<std::string>& passedOver)
{
    const KeyedName reference(GetOnlyReferenceFile());
    m_templateString = reference.pattern;
    m_keyPosCount = static_cast<int>(reference.keys.size());
    std::vector<KeyedName> named;
    for (const std::string& name : m_fileNames)
        if (KeyedName file(name); file.pattern == reference.pattern)
        {
            m_fileKeyCombos.emplace_back(name, file.keys);
            named.push_back(std::move(file));
        }

    for (int position = 0; position < m_keyPosCount && m_numberOfKeyPositionsWithUniqueValues < 2; ++position)
    {
        const auto differs = [&](const FileKeyCombo& file) {
            return file.keyValues[position] != reference.keys[position];
        };
        if (std::ranges::any_of(m_fileKeyCombos, differs))
        {
            ++m_numberOfKeyPositionsWithUniqueValues;
            m_keyPos = position;
        }
    }

    if (!IsSeriesOfImages(m_fileType))
        return;
    std::vector<LeftOutFile> leftOut;
    for (const std::string& name : passedOver)
        if (KeyedName entry(name); entry.pattern == reference.pattern)
        {
            leftOut.push_back({name, FindWhyNoFile(m_directory / name).value_or("which is no file")});
            named.push_back(std::move(entry));
        }
    const std::string referenceName = m_referenceFile.string();
    if (std::string notice = DescribeLeftOutFiles(referenceName, leftOut); !notice.empty())
        m_notices.push_back(std::move(notice));
    for (std::string& notice : DescribeNumbering(referenceName, named))
        m_notices.push_back(std::move(notice));
    if (m_numberOfKeyPositionsWithUniqueValues > 1)
        m_notices.push_back(
            DescribeOrder(referenceName, m_templateString, m_fileKeyCombos, OrderKeys(m_keyPos, m_keyPosCount)));
    // A name without numbers is a data set of its own, which leaves nothing of its folder out.
    if (m_keyPosCount == 0)
        return;
    if (std::string notice = DescribeOtherImages(m_directory, m_templateString, m_fileKeyCombos); !notice.empty())
        m_notices.push_back(std::move(notice));
}

std::map<unsigned int, std::string> DirectoryDescription::InspectForDicomSeriesByReferenceFile(const std::string& path)
{
    m_referenceFile = path;
    m_directory = m_referenceFile.parent_path();
    m_extension = m_referenceFile.extension().string();
    m_fileType = Invalid;
    m_templateString = "<0>";
    m_keyPosCount = 1;
    m_filesBySeries.clear();
    m_notices.clear();

    const auto reference = IdentifyDicom(m_referenceFile);
    if (!reference || reference->isDamaged || !reference->imageIndex)
        return {};

    m_fileType = DICOM;
    m_fileNames = ListFiles(m_directory, m_extension).files;
    std::vector<Dicom::SeriesSummary> series;
    std::vector<Dicom::SeriesSummary> damaged;
    for (const std::string& name : m_fileNames)
    {
        const auto file = IdentifyDicom(m_directory / name);
        if (!file || !IsOfStudy(*file, *reference))
            continue;
        if (IsPlacedByUidAlone(*file))
            damaged.push_back(Summarise(*file, {name}));
        else
            Dicom::AddToSeries(series, Summarise(*file, {name})).description = file->seriesDescription;
    }
    if (series.empty())
        return {};

    const auto isOfReference = [&](const Dicom::SeriesSummary& summary) {
        return summary.uid == reference->seriesUid && (!summary.uid.empty() || summary.number == reference->series);
    };
    const std::vector<uint32_t> keys = KeySeries(series, std::ranges::find_if(series, isOfReference) - series.begin());
    std::map<unsigned int, std::string> descriptions;
    for (size_t i = 0; i < series.size(); ++i)
    {
        descriptions[keys[i]] = Dicom::DescribeSeries(series[i], series);
        std::vector<std::string>& names = m_filesBySeries[keys[i]] = series[i].files;
        // Of a damaged file, only a UID read before the damage can tell it apart.
        for (const Dicom::SeriesSummary& file : damaged)
            if (file.uid.empty() || file.uid == series[i].uid)
                names.push_back(file.files.front());
    }
    return descriptions;
}

void DirectoryDescription::SelectDicomFilesBySeries(uint32_t series)
{
    m_fileNames = m_filesBySeries[series];
    if (m_fileNames.empty())
        m_fileType = Invalid;
}

void DirectoryDescription::SetKeyPos(int position)
{
    if (position >= 0)
        m_keyPos = position;
}

void DirectoryDescription::SortByKeys()
{
    const std::vector<int> order = OrderKeys(m_keyPos, m_keyPosCount);
    std::ranges::sort(m_fileKeyCombos,
                      [&](const FileKeyCombo& a, const FileKeyCombo& b) { return ComesBefore(a, b, order); });

    static std::mutex s_orderMutex;
    const std::lock_guard lock(s_orderMutex);
    FileKeyCombo::keyPosOrder = order;
}

std::vector<std::string> DirectoryDescription::GetFileList()
{
    std::vector<std::string> files;
    if (m_fileType == DICOM)
    {
        for (const std::string& name : m_fileNames)
            files.push_back((m_directory / name).string());
    }
    else if (IsSeriesOfImages(m_fileType))
    {
        SortByKeys();
        for (const FileKeyCombo& file : m_fileKeyCombos)
            files.push_back((m_directory / file.filename).string());
    }
    else if (m_fileType != Invalid && m_fileType != Null)
        files.push_back(m_referenceFile.stem().string());
    return files;
}

void DirectoryDescription::NameEveryOtherImage()
{
    // A reference with a number has had them named.
    if (!IsSeriesOfImages(m_fileType) || m_keyPosCount > 0)
        return;
    if (std::string notice = DescribeOtherImages(m_directory, m_templateString, m_fileKeyCombos); !notice.empty())
        m_notices.push_back(std::move(notice));
}

fs::path DirectoryDescription::FindReferenceFile(const fs::path& folder) const
{
    std::map<std::string, std::vector<std::string>> groups;
    for (const std::string& name : ListFiles(folder, "").files)
        if (!name.starts_with('.'))
            groups[KeyedName(name).pattern].push_back(name);

    fs::path best;
    size_t bestCount = 0;
    for (const auto& [pattern, names] : groups)
        if (names.size() > bestCount && Classify(folder / names.front(), false) != Invalid)
        {
            best = folder / names.front();
            bestCount = names.size();
        }
    return best;
}
