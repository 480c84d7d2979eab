#pragma once

#include <glm/mat4x4.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

/// A user of the session served on this machine, written in Python from the protocol's description alone and run
/// beside the application, for what another implementation must see. It watches fields of the shared values, the
/// shared image, and the meshes' own transforms, which it decodes from the state-buffer record.
class PythonPeer
{
public:
    /// Bytes that a field of `StateSync::WorldValues` should come to hold.
    struct Field
    {
        size_t offset;
        std::string bytes;
    };

    /// A user entry that it sends for its own slot with every update: the entry type and the user's element.
    struct Entry
    {
        uint32_t type;
        std::string bytes;
    };

    template <class T>
    static Field FieldOf(size_t offset, const T& value)
    {
        return {offset, BytesOf(value)};
    }
    template <class T>
    static Entry EntryOf(uint32_t type, const T& value)
    {
        return {type, BytesOf(value)};
    }

    /// Each mesh that has a transform of its own, by name.
    using MeshTransforms = std::map<std::string, glm::mat4>;

    /// Joins the session served at `port` and starts watching. With an `imageFolder` it also waits for the shared
    /// image, and writes it there under the name it was shared with. With `meshes`, the session must also come to
    /// name exactly those meshes, each with its transform within 1e-5. Watching nothing, it sends its `entries` until
    /// it is destroyed.
    PythonPeer(int port, const std::vector<Field>& fields, const std::string& imageFolder = "",
               const std::optional<MeshTransforms>& meshes = std::nullopt, const std::vector<Entry>& entries = {});
    ~PythonPeer();
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    /// Runs `step` until the peer has finished; true if it saw every field as given, and the image and the meshes if
    /// it waited for them. What it said is in `GetOutput`.
    bool Finish(const std::function<void()>& step);
    std::string GetOutput() const;

private:
    template <class T>
    static std::string BytesOf(const T& value)
    {
        return std::string(reinterpret_cast<const char*>(&value), sizeof value);
    }

    pid_t m_process = -1;
    std::string m_outputPath;
};
