#pragma once

#include <string>

class MenuStateMachine;

/// Pushes a viewer above the main menu and opens the project in it. If that fails, the main menu is on top again, and
/// `failure` says why, if there is a project at all: "<path> cannot be opened: <reason>".
bool OpenInViewer(MenuStateMachine& machine, const std::string& name, const std::string& path,
                  std::string* failure = nullptr);

/// Opens a second volume beside the viewer's, bound to it. If that fails, the user is warned and there is none.
bool AttachToViewer(MenuStateMachine& machine, const std::string& name, const std::string& path);
