#pragma once

#include <cstdint>
#include <memory>
#include <span>

/// The calls of Olympus's closed image-area access library. A file has groups, a group levels, a level areas, and an
/// area properties and images. This class itself is what a system without that library has: it opens no file, and logs
/// why. A binding to the library overrides every call.
class OlympusLibrary
{
public:
    using Handle = void*;

    enum Result : int32_t
    {
        Success = 0,
        NoSuchValue = 1,
        NotAvailable = -1
    };

    /// Picks one of several properties of a name.
    struct Key
    {
        const wchar_t* name;
        const wchar_t* value;
    };

    struct Value
    {
        uint64_t reserved;
        union {
            int32_t integers[2];
            int64_t number;
            const wchar_t* text;
        };
    };

    /// One coordinate of an image within its area.
    struct FrameAxis
    {
        enum Kind : int32_t
        {
            Time,
            Plane,
            Wavelength
        };

        Kind kind;
        int64_t index;
    };

    struct Rectangle
    {
        int64_t x, y, width, height;
    };

    virtual ~OlympusLibrary() = default;

    /// Keeps the library initialised, once for all who hold the result. For one thread at a time.
    std::shared_ptr<void> StartSession();

    virtual Result Initialize(int /*flags*/) { return NotAvailable; }
    virtual Result Terminate() { return NotAvailable; }

    virtual Result GetAccessor(const wchar_t* path, Handle& accessor);
    virtual Result Connect(Handle /*accessor*/) { return NotAvailable; }
    virtual Result Open(Handle, const wchar_t* /*path*/, int /*mode*/, Handle& /*file*/) { return NotAvailable; }
    virtual Result Close(Handle, Handle /*file*/) { return NotAvailable; }
    virtual Result Disconnect(Handle) { return NotAvailable; }
    virtual Result ReleaseAccessor(Handle&) { return NotAvailable; }

    virtual Result GetNumOfGroups(Handle, Handle /*file*/, int& /*count*/) { return NotAvailable; }
    virtual Result GetGroup(Handle, Handle /*file*/, int /*index*/, Handle& /*group*/) { return NotAvailable; }
    virtual Result ReleaseGroup(Handle, Handle /*group*/) { return NotAvailable; }
    virtual Result GetNumOfLevels(Handle, Handle /*group*/, int& /*count*/) { return NotAvailable; }
    virtual Result GetNumOfArea(Handle, Handle /*group*/, int /*level*/, int& /*count*/) { return NotAvailable; }
    virtual Result GetArea(Handle, Handle /*group*/, int /*level*/, int /*index*/, Handle& /*area*/)
    {
        return NotAvailable;
    }
    virtual Result ReleaseArea(Handle, Handle /*area*/) { return NotAvailable; }

    virtual Result GetAreaProperty(Handle, Handle /*area*/, const wchar_t* /*name*/, std::span<const Key>,
                                   Handle& /*property*/)
    {
        return NotAvailable;
    }
    /// Gives the count, and as many values as there is room for. Texts last until the property is released.
    virtual Result GetPropertyValue(Handle, Handle /*property*/, const wchar_t* /*name*/, std::span<Value>,
                                    int& /*count*/)
    {
        return NotAvailable;
    }
    virtual Result ReleaseProperty(Handle, Handle /*property*/) { return NotAvailable; }
    virtual Result GetLUT(Handle, Handle /*area*/, const wchar_t* /*channel*/, int* /*red*/, int* /*green*/,
                          int* /*blue*/, int /*capacity*/, int& /*count*/)
    {
        return NotAvailable;
    }

    /// The image stays null if there is none at that position.
    virtual Result GetImage(Handle, Handle /*area*/, const wchar_t* /*channel*/, std::span<const FrameAxis>,
                            Handle& /*image*/)
    {
        return NotAvailable;
    }
    /// Gives the size in bytes and, if there is room, the rows without padding.
    virtual Result GetImageBody(Handle, Handle /*image*/, const Rectangle&, std::span<uint8_t> /*body*/,
                                uint64_t& /*size*/)
    {
        return NotAvailable;
    }
    virtual Result ReleaseImage(Handle, Handle /*image*/) { return NotAvailable; }

private:
    std::weak_ptr<void> m_session;
};
