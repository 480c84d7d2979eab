/*
 * Reads the pixel data of one DICOM file by its name, opening the file anew on each call.
 * SetOffsetToData must come before the reads, and after the sizes, bits and component count are
 * set, since it works out the data size from them.
 */
#include "foundation/voxels/readers/dicom/dicomfileinfo.h"

#include "platform/mappedfile.h"
#include "zrframework/zrbounds.h"

#include <algorithm>

DICOMFileInfo::DICOMFileInfo(const std::string& fileName) : m_ivSize(0, 0, 1), m_fvfAspect(1), m_strFileName(fileName)
{
}

bool DICOMFileInfo::GetData(std::vector<uint8_t>& data)
{
    data.clear();
    return GetData(data, m_iDataSize, 0);
}

bool DICOMFileInfo::GetData(std::vector<uint8_t>& data, uint32_t size, uint32_t offset)
{
    const Platform::MappedFile file(m_strFileName);
    // Added in 64 bits, so that a large offset can't wrap round to an earlier place in the file.
    const uint64_t start = uint64_t{m_iOffsetToData} + offset;
    if (!file.Valid() || !ZR::RangeFits(start, size, file.GetSize()))
        return false;

    data.resize(std::max<size_t>(data.size(), size));
    std::ranges::copy(file.GetBytes().subspan(start, size), data.begin());
    return true;
}

bool DICOMFileInfo::GetJ2kData(std::vector<uint8_t>& data)
{
    const Platform::MappedFile file(m_strFileName);
    if (!file.Valid() || m_iOffsetToData > file.GetSize())
        return false;

    data.assign(file.GetBytes().begin() + m_iOffsetToData, file.GetBytes().end());
    return true;
}

void DICOMFileInfo::SetOffsetToData(uint32_t offset)
{
    m_iOffsetToData = offset;
    // For 512 x 512 x 1 samples of 16 bits and one component, 2 * 512 * 512 = 524288 bytes.
    m_iDataSize = m_iAllocated / 8 * m_iComponentCount * m_ivSize.x * m_ivSize.y * m_ivSize.z;
}
