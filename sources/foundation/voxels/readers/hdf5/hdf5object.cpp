/*
 * Wraps HDF5 identifiers in an owning object and reads attributes and datasets only after checking
 * that their stated sizes agree with what is stored. Public calls that reach the library take one
 * process-wide lock through EnterLibrary, and the private checks rely on their caller holding it.
 * ReadText has the raw header examined before it touches an attribute; ReadAll and ReadBox ask
 * IsLayoutSound before they read elements. Temporary types, dataspaces and property lists are held
 * in the same class, so they are released on every path. A failed open yields a negative
 * identifier, and later calls on it fail in turn.
 */
#include "foundation/voxels/readers/hdf5/hdf5object.h"

#include "foundation/voxels/readers/hdf5/hdf5header.h"

#include <glm/glm.hpp>
#include <hdf5.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <type_traits>

namespace
{
// Counts bytes, not characters or elements; ReadText returns nothing for a larger fixed-size
// attribute.
constexpr size_t k_maxTextSize = 1 << 16;
/// Beyond these, a dataset's stated size is taken for damage.
constexpr hssize_t k_maxElementsReadWhole = 1 << 28;
constexpr uint64_t k_maxChunkBytes = uint64_t{1} << 32;

hid_t NativeType(ProjectIO::DataType type)
{
    switch (type)
    {
    case ProjectIO::UINT8:
        return H5T_NATIVE_UINT8;
    case ProjectIO::UINT16:
        return H5T_NATIVE_UINT16;
    case ProjectIO::UINT32:
        return H5T_NATIVE_UINT32;
    default:
        return H5T_NATIVE_FLOAT;
    }
}

// Datasets are indexed z, y, x, with x varying fastest, so (5, 6, 7) becomes {7, 6, 5}.
std::array<hsize_t, 3> SlowestFirst(glm::i64vec3 vector)
{
    return {static_cast<hsize_t>(vector.z), static_cast<hsize_t>(vector.y), static_cast<hsize_t>(vector.x)};
}

// The arrays are temporaries that live until the end of the full expression, so their pointers
// stay valid during the call. The null stride and block mean a solid box.
bool Select(hid_t space, glm::i64vec3 start, glm::i64vec3 count)
{
    return H5Sselect_hyperslab(space, H5S_SELECT_SET, SlowestFirst(start).data(), nullptr, SlowestFirst(count).data(),
                               nullptr) >= 0;
}
} // namespace

// The caller must keep the returned lock for as long as it uses the library. The mutex is
// recursive because methods holding it destroy local HDF5Objects, whose destructors lock it again.
std::unique_lock<std::recursive_mutex> HDF5Object::EnterLibrary()
{
    // Never deleted, so objects that are destroyed during static destruction can still lock it.
    static std::recursive_mutex& mutex = *new std::recursive_mutex;
    std::unique_lock lock(mutex);

    // Missing objects are how the layout is explored. The library keeps this setting per thread.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    return lock;
}

// The previous identifier moves into the other object and is released when that one is destroyed,
// not here.
HDF5Object& HDF5Object::operator=(HDF5Object&& other) noexcept
{
    std::swap(m_id, other.m_id);
    return *this;
}

HDF5Object::~HDF5Object()
{
    if (!*this)
        return;
    const auto lock = EnterLibrary();
    // Dropping a reference works for every kind of identifier, so files, datasets, types,
    // dataspaces and property lists can share this destructor.
    H5Idec_ref(m_id);
}

HDF5Object HDF5Object::OpenFile(const std::string& path)
{
    const auto lock = EnterLibrary();
    return HDF5Object(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
}

HDF5Object HDF5Object::Open(const std::string& path) const
{
    const auto lock = EnterLibrary();
    return HDF5Object(H5Oopen(m_id, path.c_str(), H5P_DEFAULT));
}

// Expects the caller to hold the library lock. It opens the file a second time by its name, as a
// plain stream, and any step that fails counts as damage.
bool HDF5Object::AreAttributesSound() const
{
    H5O_info_t info{};
    if (H5Oget_info2(m_id, &info, H5O_INFO_BASIC) < 0)
        return false;
    HDF5Header::Location location{.address = info.addr};
    const HDF5Object file(H5Iget_file_id(m_id));
    const HDF5Object creation(H5Fget_create_plist(file.m_id));
    hsize_t userBlock = 0;
    size_t offsetSize = 0;
    size_t lengthSize = 0;
    if (H5Pget_userblock(creation.m_id, &userBlock) < 0 || H5Pget_sizes(creation.m_id, &offsetSize, &lengthSize) < 0)
        return false;
    // Object addresses count from the end of the user block, so its size is the base to add to
    // them.
    location.base = userBlock;
    location.offsetSize = unsigned(offsetSize);
    location.lengthSize = unsigned(lengthSize);

    // The first call only asks for the length, which leaves out the final zero. The buffer gets
    // one byte more for it and is then trimmed.
    const ssize_t nameSize = H5Fget_name(file.m_id, nullptr, 0);
    if (nameSize <= 0)
        return false;
    std::string path(size_t(nameSize) + 1, '\0');
    H5Fget_name(file.m_id, path.data(), path.size());
    path.resize(size_t(nameSize));
    std::ifstream bytes(path, std::ios::binary);
    return HDF5Header::AreAttributesSound(bytes, location);
}

std::optional<std::string> HDF5Object::ReadText(const char* name) const
{
    const auto lock = EnterLibrary();
    // Must come before the check below, which fails on an object that is not open and would turn a
    // missing group into an exception.
    if (!*this)
        return std::nullopt;
    if (!AreAttributesSound())
        throw std::runtime_error("Can not open file! Its attributes are damaged.");
    // A negative answer means an error and is treated like a missing attribute.
    if (H5Aexists(m_id, name) <= 0)
        return std::nullopt;

    const HDF5Object attribute(H5Aopen(m_id, name, H5P_DEFAULT));
    const HDF5Object type(H5Aget_type(attribute.m_id));
    const HDF5Object space(H5Aget_space(attribute.m_id));
    const H5S_class_t shape = H5Sget_simple_extent_type(space.m_id);
    const hssize_t count = H5Sget_simple_extent_npoints(space.m_id);
    const H5T_class_t typeClass = H5Tget_class(type.m_id);
    const size_t size = H5Tget_size(type.m_id);
    // Characters may be stored as one string or as an array of one-byte elements; twelve elements
    // of size 1 are read as a text of twelve bytes.
    const bool isText = typeClass == H5T_STRING || (typeClass == H5T_INTEGER && size == 1);
    if (!attribute || !isText || (shape != H5S_SCALAR && shape != H5S_SIMPLE) || count < 1 || size == 0)
        return std::nullopt;

    if (H5Tis_variable_str(type.m_id) > 0)
    {
        char* characters = nullptr;
        if (count != 1 || H5Aread(attribute.m_id, type.m_id, &characters) < 0 || !characters)
            return std::nullopt;
        // The library allocated the characters, so its own function must free them. The returned
        // string is copied before the owner lets go.
        const std::unique_ptr<char, herr_t (*)(void*)> owner(characters, H5free_memory);
        return characters;
    }

    // One more byte than is stored, so that a text without a zero still ends within the buffer.
    if (static_cast<size_t>(count) > k_maxTextSize / size)
        return std::nullopt;
    std::vector<char> text(static_cast<size_t>(count) * size + 1, '\0');
    if (H5Aread(attribute.m_id, type.m_id, text.data()) < 0)
        return std::nullopt;
    return std::string(text.data());
}

HDF5Object::ElementType HDF5Object::GetElementType() const
{
    const auto lock = EnterLibrary();
    const HDF5Object type(H5Dget_type(m_id));
    const H5T_class_t found = H5Tget_class(type.m_id);
    // A type that could not be read ends here too, and comes back as Other with size 0.
    if (found != H5T_INTEGER && found != H5T_FLOAT)
        return {};
    return {found == H5T_FLOAT ? ElementClass::Float : ElementClass::Integer, H5Tget_size(type.m_id)};
}

std::vector<uint64_t> HDF5Object::GetExtent() const
{
    const auto lock = EnterLibrary();
    const HDF5Object space(H5Dget_space(m_id));
    std::array<hsize_t, H5S_MAX_RANK> extent{};
    const int rank = H5Sget_simple_extent_dims(space.m_id, extent.data(), nullptr);
    // A failed query gives a negative rank, which becomes an empty extent.
    return {extent.begin(), extent.begin() + std::max(rank, 0)};
}

// Expects the caller to hold the library lock. Compact data must match exactly: 10 elements of 2
// bytes need 20 stored bytes. Chunked data has its dimensions checked, then the size of its first
// chunk where that can be compared.
bool HDF5Object::IsLayoutSound() const
{
    const HDF5Object creation(H5Dget_create_plist(m_id));
    const HDF5Object type(H5Dget_type(m_id));
    const HDF5Object space(H5Dget_space(m_id));
    const size_t elementSize = H5Tget_size(type.m_id);
    const hssize_t count = H5Sget_simple_extent_npoints(space.m_id);
    if (elementSize == 0 || count < 0)
        return false;

    switch (H5Pget_layout(creation.m_id))
    {
    case H5D_COMPACT:
        return H5Dget_storage_size(m_id) == static_cast<uint64_t>(count) * elementSize;
    case H5D_CONTIGUOUS:
        // Read from the file as it stands; past its end the library fails on its own.
        return true;
    case H5D_CHUNKED:
        break;
    default:
        return false;
    }

    std::array<hsize_t, H5S_MAX_RANK> extent{}, maximum{}, chunk{};
    const int rank = H5Sget_simple_extent_dims(space.m_id, extent.data(), maximum.data());
    if (rank < 0 || H5Pget_chunk(creation.m_id, H5S_MAX_RANK, chunk.data()) != rank)
        return false;
    // The library makes no chunk larger than a dimension that cannot grow.
    uint64_t chunkBytes = elementSize;
    for (int axis = 0; axis < rank; ++axis)
    {
        const bool fits = maximum[axis] == H5S_UNLIMITED || chunk[axis] <= maximum[axis];
        // The zero test comes first because the last condition divides by the chunk's extent.
        // Two-byte elements in chunks of 128 x 128 x 64 come to 2,097,152 bytes.
        if (chunk[axis] == 0 || !fits || chunkBytes > k_maxChunkBytes / chunk[axis])
            return false;
        chunkBytes *= chunk[axis];
    }

    // Without filters, a chunk is stored as it is read; the first one shows whether the two agree.
    const std::array<hsize_t, H5S_MAX_RANK> first{};
    unsigned filters = 0;
    haddr_t address = HADDR_UNDEF;
    hsize_t stored = 0;
    const bool isStoredPlain = H5Pget_nfilters(creation.m_id) == 0 && rank > 0 &&
                               H5Dget_chunk_info_by_coord(m_id, first.data(), &filters, &address, &stored) >= 0 &&
                               address != HADDR_UNDEF;
    // With filters, or when the first chunk has no storage, there is nothing to compare and the
    // layout is accepted.
    return !isStoredPlain || stored == chunkBytes;
}

template <class T>
std::vector<T> HDF5Object::ReadAll() const
{
    const auto lock = EnterLibrary();
    if (!IsLayoutSound())
        return {};
    const HDF5Object space(H5Dget_space(m_id));
    const hssize_t count = H5Sget_simple_extent_npoints(space.m_id);
    if (count <= 0 || count > k_maxElementsReadWhole)
        return {};

    std::vector<T> elements(count);
    const hid_t type = std::is_same_v<T, float> ? H5T_NATIVE_FLOAT : H5T_NATIVE_INT64;
    if (H5Dread(m_id, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, elements.data()) < 0)
        return {};
    return elements;
}

// The template is defined in this source file, so other files can link only against the types
// instantiated here.
template std::vector<float> HDF5Object::ReadAll() const;
template std::vector<int64_t> HDF5Object::ReadAll() const;

// Clips the box to the dataset and reads only the overlap. Along an axis of 100 voxels, an offset
// of -10 and a size of 30 give begin 0 and end 20, which land in raster positions 10 to 29.
bool HDF5Object::ReadBox(glm::ivec3 offset, Raster& box) const
{
    const std::vector<uint64_t> extent = GetExtent();
    if (extent.size() != 3)
        return false;

    // Widened to 64 bits so that adding the size to the offset cannot overflow.
    const glm::i64vec3 origin(offset);
    const glm::i64vec3 begin = glm::max(origin, int64_t{0});
    const glm::i64vec3 end =
        glm::min(origin + glm::i64vec3(box.GetSize()), glm::i64vec3(extent[2], extent[1], extent[0]));
    // A box entirely outside the dataset is a success that leaves the raster untouched.
    if (glm::any(glm::lessThanEqual(end, begin)))
        return true;

    // A padded row is a whole number of voxels, so the library can write straight into the raster.
    const glm::i64vec3 padded(box.GetScanLineSizeAligned() / box.GetBytesPerVoxel(), box.GetSize().y, box.GetSize().z);
    const auto lock = EnterLibrary();
    if (!IsLayoutSound())
        return false;
    const HDF5Object inFile(H5Dget_space(m_id));
    const HDF5Object inMemory(H5Screate_simple(3, SlowestFirst(padded).data(), nullptr));
    // Both selections have the same count, as the read requires; only their starts differ, one
    // counted from the dataset's origin and the other from the box's.
    return Select(inFile.m_id, begin, end - begin) && Select(inMemory.m_id, begin - origin, end - begin) &&
           H5Dread(m_id, NativeType(box.GetComponentType()), inMemory.m_id, inFile.m_id, H5P_DEFAULT, box.GetData()) >=
               0;
}
