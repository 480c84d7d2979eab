/*
 * Turns a filter string into a request for the platform's file dialog and keeps the answer, with
 * an empty path after a cancel.
 */
#include "desktop/filedialog.h"

#include "platform/dialogs.h"

#include <cstdio>
#include <sstream>

void FileDialog::Show(const std::string& filter, bool save)
{
    Platform::FileRequest request{.title = save ? "Save dialog" : "Open dialog", .save = save};
    std::istringstream fields(filter);
    // Only a complete pair is added: after the last bar the next read finds nothing and ends the
    // loop, and a description without a pattern is dropped.
    for (Platform::FileFilter pair; getline(fields, pair.description, '|') && getline(fields, pair.patterns, '|');)
        request.filters.push_back(pair);

    const std::optional<fs::path> chosen = Platform::GetDialogs()->ChooseFile(request);
    m_accepted = chosen.has_value();
    m_path = chosen ? chosen->string() : "";
}

bool ChooseProjectFile(std::string& path)
{
    FileDialog dialog;
    dialog.Show("Project file (*.json)|*.json|", false);
    if (!dialog.IsAccepted())
        return false;

    path = dialog.GetPath();
    std::printf("Opening file: %s\n", path.c_str());
    return true;
}
