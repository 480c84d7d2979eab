// A host opens each project given and learns through its log what opening did to a damaged database, or why it was
// refused. Writes the project's citation and then the warnings and errors of the log, and exits with 1 for a project
// that did not open.
using System;

static class Opening
{
    static int Main(string[] arguments)
    {
        int refused = 0;
        var logged = Warnings.During(() => {
            foreach (string file in arguments)
            {
                Project project = libTevoran.OpenProject(new path(file));
                if (project.GetStatus() != ProjectStatus.PS_VALID)
                    refused = 1;
                Console.WriteLine("citation: " + project.GetCitation());
                project.Dispose();
            }
        }, "W: ", "E: ");
        foreach (string line in logged)
            Console.WriteLine(line);
        return refused;
    }
}
