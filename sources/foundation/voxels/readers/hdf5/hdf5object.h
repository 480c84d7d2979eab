#pragma once

#include "foundation/voxels/raster.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// Owns an identifier of the HDF5 library: a file, a group or a dataset. One that could not be opened is false, has no
/// children and no attributes, and reads nothing. Calls into the library are serialised, so any thread may use it.
class HDF5Object
{
public:
    enum class ElementClass
    {
        Integer,
        Float,
        Other
    };

    struct ElementType
    {
        ElementClass elementClass = ElementClass::Other;
        size_t size = 0;
    };

    HDF5Object() = default;
    HDF5Object(HDF5Object&& other) noexcept : m_id(std::exchange(other.m_id, -1)) {}
    HDF5Object& operator=(HDF5Object&& other) noexcept;
    ~HDF5Object();

    /// Read-only.
    static HDF5Object OpenFile(const std::string& path);
    HDF5Object Open(const std::string& path) const;
    explicit operator bool() const { return m_id >= 0; }

    /// An attribute that is a string, or an array of characters, up to its first zero. Nothing if it is missing or
    /// holds something else. Throws `std::runtime_error` if the object's attributes are damaged, which the library
    /// would read out of bounds.
    std::optional<std::string> ReadText(const char* attribute) const;

    // For datasets.

    ElementType GetElementType() const;
    /// Slowest axis first.
    std::vector<uint64_t> GetExtent() const;
    /// Every element, converted to float or int64_t. Nothing if that fails.
    template <class T>
    std::vector<T> ReadAll() const;
    /// Fills a raster of one channel from a 3-D dataset, leaving alone what lies outside that.
    bool ReadBox(glm::ivec3 offset, Raster& box) const;

private:
    explicit HDF5Object(int64_t id) : m_id(id) {}
    static std::unique_lock<std::recursive_mutex> EnterLibrary();
    bool AreAttributesSound() const;
    /// Whether a dataset's layout agrees with the storage it has. The library reads a chunk or a compact dataset as
    /// large as the layout states, past the bytes that hold it.
    bool IsLayoutSound() const;

    int64_t m_id = -1;
};
