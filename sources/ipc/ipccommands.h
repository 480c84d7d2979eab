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
    /// `notices` are what the inspection of the series found, which the conversion warns of.
    void Convert(Request request, std::vector<std::string> files, std::vector<std::string> notices);
    void ApplyVoxelSize(const Request& request, const std::string& projectFile);
};

/// A command that is its `Execute` alone. Each id's is defined with the others of its kind.
template <IPCCommandId k_id>
class PlainCommand : public IPCCommand
{
public:
    using IPCCommand::IPCCommand;
    void Execute(const char* payload, size_t size) override;
};

/// The path of a shader-settings file.
using ImportShaderSettingsCommand = PlainCommand<IPCCommandId::ImportShaderSettings>;
using ExportShaderSettingsCommand = PlainCommand<IPCCommandId::ExportShaderSettings>;
using RefreshListsCommand = PlainCommand<IPCCommandId::RefreshLists>;
/// A presentation's name, or a single blank to stop only.
using PlayPresentationCommand = PlainCommand<IPCCommandId::PlayPresentation>;
/// An access code, or a single blank to leave the session.
using JoinServerCommand = PlainCommand<IPCCommandId::JoinServer>;
/// How many celebrations, in decimal digits.
using ShootConfettiCommand = PlainCommand<IPCCommandId::ShootConfetti>;
using DisplayMessageCommand = PlainCommand<IPCCommandId::DisplayMessage>;
/// A user token and the user's id, apart by a blank.
using AuthenticateCommand = PlainCommand<IPCCommandId::Authenticate>;
using ShutdownCommand = PlainCommand<IPCCommandId::Shutdown>;

template <>
void ImportShaderSettingsCommand::Execute(const char* payload, size_t size);
template <>
void ExportShaderSettingsCommand::Execute(const char* payload, size_t size);
template <>
void RefreshListsCommand::Execute(const char* payload, size_t size);
template <>
void JoinServerCommand::Execute(const char* payload, size_t size);
template <>
void ShootConfettiCommand::Execute(const char* payload, size_t size);
template <>
void DisplayMessageCommand::Execute(const char* payload, size_t size);
template <>
void AuthenticateCommand::Execute(const char* payload, size_t size);
template <>
void ShutdownCommand::Execute(const char* payload, size_t size);
