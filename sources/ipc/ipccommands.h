#pragma once

#include "ipc/ipccommand.h"

#include <boost/filesystem/path.hpp>

// The commands of docs/protocol.md. Each checks what it was given before it changes anything, and every refusal is a
// reply.

/// Name, or name TAB the name of a second project to attach.
class OpenProjectCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;

private:
    void Open(std::string name, std::string second);
    void AwaitOpening(std::string name, std::string second);
};

/// Reference file TAB output folder TAB project name [TAB "8" for 8-bit [TAB voxel size x,y,z]].
class CreateProjectCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;

    struct Request
    {
        std::string referenceFile;
        std::string folder;
        std::string name;
        bool toEightBits = false;
        std::string voxelSize;
    };

private:
    bool MakeRoomFor(const boost::filesystem::path& folder, const std::string& name);
    void Convert(Request request, std::vector<std::string> files);
    void ApplyVoxelSize(const Request& request, const std::string& projectFile);
};

/// The path of a shader-settings file.
class ImportShaderSettingsCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

class ExportShaderSettingsCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

class RefreshListsCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

/// An access code, or a single blank to leave the session.
class JoinServerCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

class DisplayMessageCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

class ShutdownCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};
