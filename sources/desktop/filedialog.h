#pragma once

#include <string>

/// The desktop's Open or Save dialog. In an unattended run it is cancelled at once.
class FileDialog
{
public:
    /// Blocks until the user has answered. `filter` is pairs of a description and a pattern, each followed by a bar:
    /// "Project file (*.json)|*.json|".
    void Show(const std::string& filter, bool save);

    std::string GetPath() const { return m_path; }
    bool IsAccepted() const { return m_accepted; }

private:
    std::string m_path;
    bool m_accepted = false;
};

/// Lets the user pick a JSON project file. If they cancel, returns false and leaves `path` as it was.
bool ChooseProjectFile(std::string& path);
