#pragma once

#include "platform/dialogs.h"

#include <memory>

/// Stands in for the user while it lives: records every dialog and answers as told.
class ScriptedDialogs : public Platform::IDialogs
{
public:
    ScriptedDialogs()
    {
        Platform::SetDialogs({this, [](IDialogs*) {}});
    }
    ~ScriptedDialogs() override { Platform::SetDialogs(nullptr); }

    std::optional<size_t> ShowMessage(const Platform::Message& message) override
    {
        messages.push_back(message);
        return button;
    }

    std::optional<fs::path> ChooseFile(const Platform::FileRequest& request) override
    {
        fileRequests.push_back(request);
        return file;
    }

    std::optional<size_t> button;
    std::optional<fs::path> file;
    std::vector<Platform::Message> messages;
    std::vector<Platform::FileRequest> fileRequests;
};
