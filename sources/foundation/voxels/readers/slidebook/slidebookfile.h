#pragma once

#include <cstdint>
#include <memory>
#include <string>

/// The calls that IIIReader makes of an open file of 3i's closed library. An operation that gives a text returns its
/// length, and fills the buffer if there is one.
class ISlideBookFile
{
public:
    virtual ~ISlideBookFile() = default;

    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual int GetCaptureCount() const = 0;
    virtual int GetPositionCount(int capture) const = 0;
    virtual int GetWidth(int capture) const = 0;
    virtual int GetHeight(int capture) const = 0;
    virtual int GetPlaneCount(int capture) const = 0;
    virtual int GetFrameCount(int capture) const = 0;
    virtual int GetChannelCount(int capture) const = 0;
    virtual void GetVoxelSize(int capture, float& x, float& y, float& z) const = 0;

    virtual size_t GetChannelName(char* buffer, int capture, int channel) const = 0;
    virtual uint16_t GetDisplayLow(int capture, int channel) const = 0;
    virtual uint16_t GetDisplayHigh(int capture, int channel) const = 0;
    virtual float GetDisplayGamma(int capture, int channel) const = 0;

    virtual size_t GetCaptureName(char* buffer, int capture) const = 0;
    virtual size_t GetCaptureComments(char* buffer, int capture) const = 0;
    virtual size_t GetCaptureDate(char* buffer, int capture) const = 0;

    /// Fills `plane` with rows that have no padding.
    virtual bool ReadPlane(uint16_t* plane, int capture, int position, int frame, uint16_t z, int channel) = 0;
};

/// The library's entry point. This system does not have the library, so it logs that and returns null.
std::unique_ptr<ISlideBookFile> III_NewSBReadFile(const std::string& path);
