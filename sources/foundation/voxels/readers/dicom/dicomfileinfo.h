#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <string>
#include <vector>

/// The value representations of DICOM elements.
enum DICOM_eType : int32_t
{
    TYPE_AE,
    TYPE_AS,
    TYPE_AT,
    TYPE_CS,
    TYPE_DA,
    TYPE_DS,
    TYPE_DT,
    TYPE_FL,
    TYPE_FD,
    TYPE_IS,
    TYPE_LO,
    TYPE_LT,
    TYPE_OB,
    TYPE_OW,
    TYPE_OF,
    TYPE_PN,
    TYPE_SH,
    TYPE_SL,
    TYPE_SQ,
    TYPE_SS,
    TYPE_ST,
    TYPE_TM,
    TYPE_UI,
    TYPE_UL,
    TYPE_US,
    TYPE_UT,
    TYPE_UN,
    TYPE_Implicit
};

/// The header of one DICOM file. Texts are the bytes as stored, with their padding.
class DICOMFileInfo
{
public:
    DICOMFileInfo() = default;
    /// Reads nothing: see DICOMReader::GetDICOMFileInfo.
    DICOMFileInfo(const std::string& fileName);

    // These three are false if the file cannot be opened or ends too soon.

    /// The pixel data of a file that is not compressed.
    bool GetData(std::vector<uint8_t>& data);
    /// A part of it, into the start of `data`, which grows if it is too short.
    bool GetData(std::vector<uint8_t>& data, uint32_t size, uint32_t offset);
    /// Everything from the pixel data to the end of the file.
    bool GetJ2kData(std::vector<uint8_t>& data);

    /// Also works out m_iDataSize anew.
    void SetOffsetToData(uint32_t offset);
    uint32_t GetOffsetToData() const { return m_iOffsetToData; }
    uint32_t GetDataSize() const { return m_iDataSize; }

    bool m_bSigned = false;
    /// Rescale Intercept and Rescale Slope.
    float m_fBias = 0;
    float m_fScale = 1;
    float m_fWindowWidth = 0;
    float m_fWindowCenter = 0;
    float m_fSliceLocation = 0;
    uint32_t m_iComponentCount = 1;
    /// Not read from the file: see m_strStudyID.
    uint32_t m_iStudyID = 0;
    uint32_t m_iSeries = 0;
    glm::vec3 m_fvPatientPosition{0};
    /// Columns, rows and frames.
    glm::ivec3 m_ivSize{0};
    /// Column spacing, row spacing and slice thickness.
    glm::vec3 m_fvfAspect{0};
    /// Bits of each sample.
    uint32_t m_iAllocated = 0;
    uint32_t m_iStored = 0;
    uint32_t m_iPlanarConfig = 0;
    bool m_bIsBigEndian = false;
    /// Any of the JPEG family, JPEG 2000 included.
    bool m_bIsJPEGEncoded = false;
    bool m_isJ2K = false;
    std::string m_strAcquDate;
    std::string m_strAcquTime;
    std::string m_strModality;
    std::string m_strDesc;
    std::string m_strStudyID;
    std::string m_strSeriesDesc;
    std::string m_strFileName;
    /// Instance Number.
    uint32_t m_iImageIndex = 0;
    bool m_hasImageIndex = false;
    uint32_t m_iOffsetToData = 0;
    /// Uncompressed, in bytes.
    uint32_t m_iDataSize = 0;
};
