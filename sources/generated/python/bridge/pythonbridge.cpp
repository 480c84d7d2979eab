/*
 * Copies voxels between rasters and NumPy arrays through the buffer protocol, and adds a few entry
 * points for hosts. Both directions take the interpreter lock first, check type and shape, then
 * copy row by row, since an array's rows need not lie next to each other. ArrayView holds the
 * buffer during the copy, and the Read functions turn its description into raster terms or throw.
 * The lock is the first local in each function that uses Python, so it is released after the
 * references and views declared below it.
 */
#include "generated/python/bridge/pythonbridge.h"

#include "foundation/voxels/imageprocessing/supervoxels/slic.h"
#include "generated/python/bridge/interpreter.h"
#include "zrframework/zrfilesystem/zrfilesystem.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

using Pytevoran::Adopt;
using Pytevoran::InterpreterLock;
using Pytevoran::Reference;
using Pytevoran::ThrowPythonError;

namespace
{
/// The code of each `ProjectIO::DataType` in NumPy and in the buffer protocol.
constexpr std::string_view k_elementCodes = "BHIef";

// Indices into an array's shape and strides. The slowest axis comes first, the reverse of a
// raster's x, y, z.
enum Axis
{
    AxisZ,
    AxisY,
    AxisX,
    AxisChannel
};

/// The elements of an array, which stay in place while the view lives.
class ArrayView
{
public:
    ArrayView(PyObject* array, int flags)
    {
        // When this throws, the destructor does not run, so a buffer that was never obtained is
        // not released.
        if (PyObject_GetBuffer(array, &m_buffer, flags) != 0)
            ThrowPythonError();
    }
    ~ArrayView() { PyBuffer_Release(&m_buffer); }
    ArrayView(const ArrayView&) = delete;
    ArrayView& operator=(const ArrayView&) = delete;

    const Py_buffer* operator->() const { return &m_buffer; }

    // An array without a channel axis counts as having one channel.
    int GetChannelCount() const { return m_buffer.ndim > AxisChannel ? int(m_buffer.shape[AxisChannel]) : 1; }
    Py_ssize_t GetChannelStride() const
    {
        // With one channel there may be no such axis, and the stride of an axis of length 1
        // carries no meaning. The element size stands in, which lets GatherRow recognise a packed
        // row.
        return GetChannelCount() > 1 ? m_buffer.strides[AxisChannel] : m_buffer.itemsize;
    }
    uint8_t* GetRow(int y, int z) const
    {
        // Strides are in bytes and may be negative, as in a flipped array; the buffer pointer
        // refers to the element at index zero, so the sum still holds.
        return static_cast<uint8_t*>(m_buffer.buf) + z * m_buffer.strides[AxisZ] + y * m_buffer.strides[AxisY];
    }

private:
    Py_buffer m_buffer;
};

ProjectIO::DataType ReadElementType(const ArrayView& view)
{
    // The view must have been requested with its format. A prefix for native or little-endian
    // order is dropped; '>' stays, makes the format two characters long and so leads to the error
    // below.
    std::string_view format = view->format;
    if (format.starts_with('@') || format.starts_with('=') || format.starts_with('<'))
        format.remove_prefix(1);
    // The position in the code string is the enum value: "H" is found at 1.
    const size_t type = format.size() == 1 ? k_elementCodes.find(format[0]) : std::string_view::npos;
    if (type == std::string_view::npos)
        ThrowPythonError(PyExc_TypeError, "A raster holds uint8, uint16, uint32, float16 or float32 in the machine's "
                                          "byte order, not elements of the format '" +
                                              std::string(view->format) + "'.");
    return static_cast<ProjectIO::DataType>(type);
}

glm::ivec3 ReadSize(const ArrayView& view)
{
    const bool hasChannelAxis = view->ndim == 4 && view->shape[AxisChannel] >= ProjectIO::SingleChannel &&
                                view->shape[AxisChannel] <= ProjectIO::FourChannels;
    if (view->ndim != 3 && !hasChannelAxis)
        ThrowPythonError(PyExc_ValueError, "A raster needs the shape (z, y, x) or (z, y, x, 1 to 4 channels).");
    // The extents become int below, where a larger one would be cut off.
    if (*std::max_element(view->shape, view->shape + view->ndim) > INT_MAX)
        ThrowPythonError(PyExc_ValueError, "The array is too large for a raster.");
    // Reverses the order: the shape (10, 20, 30) gives the size 30, 20, 10.
    return {view->shape[AxisX], view->shape[AxisY], view->shape[AxisZ]};
}

/// Packs one row of the array into `target`.
void GatherRow(const ArrayView& view, int y, int z, uint8_t* target)
{
    const uint8_t* source = view.GetRow(y, z);
    const Py_ssize_t width = view->shape[AxisX];
    const Py_ssize_t elementSize = view->itemsize;
    const Py_ssize_t voxelStride = view->strides[AxisX];
    const Py_ssize_t channelStride = view.GetChannelStride();
    const int channels = view.GetChannelCount();

    // The row is contiguous when channels follow each other and voxels do too: for three channels
    // of uint8, strides of 1 and 3. One copy then does.
    if (channelStride == elementSize && voxelStride == channels * elementSize)
    {
        std::memcpy(target, source, width * voxelStride);
        return;
    }
    // Otherwise, as for a transposed or sliced array, elements are collected one at a time.
    // `target` moves on by one element each time, so the result has no gaps.
    for (Py_ssize_t x = 0; x < width; ++x)
        for (int channel = 0; channel < channels; ++channel, target += elementSize)
            std::memcpy(target, source + x * voxelStride + channel * channelStride, elementSize);
}
} // namespace

PyObject* Pytevoran::GetRasterAsNumpyArray(const Raster& raster, bool channelAxis)
{
    const InterpreterLock lock;
    const glm::ivec3 size = raster.GetSize();
    // The copy below trusts the size for its row pointers, so a buffer of another length must be
    // refused first.
    if (raster.GetBytesPerVoxel() == 0 || raster.GetDataSize() != Raster::GetDataSize(raster.GetDataType(), size))
        ThrowPythonError(PyExc_ValueError, "The raster's voxels do not match its type and size.");
    const int channels = raster.GetChannelCount();
    if (channels > 1 && !channelAxis)
        ThrowPythonError(PyExc_ValueError, "A raster of several channels needs the channel axis.");

    const Reference numpy = Pytevoran::ImportModule("numpy", "GetRasterAsNumpyArray");
    const Reference shape = Adopt(channelAxis ? Py_BuildValue("iiii", size.z, size.y, size.x, channels)
                                              : Py_BuildValue("iii", size.z, size.y, size.x));
    // The element code is passed as a one-character string, which NumPy accepts as a dtype. The
    // new array's contents are undefined until the rows are copied in.
    Reference array =
        Adopt(PyObject_CallMethod(numpy.get(), "empty", "OC", shape.get(), k_elementCodes[raster.GetComponentType()]));
    if (raster.Valid())
    {
        const ArrayView view(array.get(), PyBUF_STRIDED);
        for (int z = 0; z < size.z; ++z)
            for (int y = 0; y < size.y; ++y)
                std::memcpy(view.GetRow(y, z), raster.GetScanLinePtr(y, z), raster.GetScanLineSize());
    }
    // Gives up ownership without dropping the count; the caller has to release the reference.
    return array.release();
}

Raster GetRasterFromNumpyArray(PyObject* array)
{
    const InterpreterLock lock;
    if (!array || !PyObject_CheckBuffer(array))
        ThrowPythonError(PyExc_TypeError, "A raster can only be made from a NumPy array.");

    // Asks for strides and format but not for write access, so read-only arrays are accepted too.
    const ArrayView view(array, PyBUF_RECORDS_RO);
    const glm::ivec3 size = ReadSize(view);
    const Raster::DataType type =
        DataTypeAndChannelToRasterType(ReadElementType(view), ProjectIO::Channels(view.GetChannelCount()));
    // Comes after the checks, so an empty array of a wrong type or shape still throws.
    if (view->len == 0)
        return {};

    // The voxels start out undefined; the loops below write each row in full.
    Raster raster = Raster::ConstructUninitialized(type, size);
    if (!raster.Valid())
        ThrowPythonError(PyExc_ValueError, "The array is too large for a raster.");
    for (int z = 0; z < size.z; ++z)
        for (int y = 0; y < size.y; ++y)
            GatherRow(view, y, z, raster.GetScanLinePtr(y, z));
    return raster;
}

void InitSkimage()
{
    const InterpreterLock lock;
    const fs::path folder = ZR::FileSystem::GetAbsolutePath("python", ZR::Location::InstallationDir);
    // Bytes of the path that are not UTF-8 survive as surrogates, which Python turns back when it
    // opens files.
    const Reference entry = Adopt(PyUnicode_DecodeUTF8(folder.c_str(), folder.size(), "surrogateescape"));
    const Reference sys = Adopt(PyImport_ImportModule("sys"));
    const Reference searchPath = Adopt(PyObject_GetAttrString(sys.get(), "path"));
    if (PyList_Append(searchPath.get(), entry.get()) != 0)
        ThrowPythonError();
}

std::string Pytevoran::RunPythonScript(const std::string& /*script*/, const std::vector<std::string>& /*arguments*/)
{
    return {};
}

Raster SLIC(const Raster& data, const Raster& mask, const glm::vec3& voxelSize, float compactness, int segmentCount)
{
    return SegmentSupervoxels(data, mask, voxelSize, compactness, segmentCount);
}

std::string GetPackageVersionString(std::string /*package*/) { return {}; }

double GetExpectedTevoranPythonPackageVersion() { return 0.0; }
