// A host opens each project given and learns through its log what opening did to a damaged database. Writes the
// project's citation and then the warnings of the log, and exits with 1 for a project that did not open.
using System;
using System.Collections.Generic;

static class Opening
{
    static int Main(string[] arguments)
    {
        var log = new List<string>();
        NativeLog.SendTo(line => { lock (log) log.Add(line); });
        int refused = 0;
        foreach (string file in arguments)
        {
            Project project = libTevoran.OpenProject(new path(file));
            if (project.GetStatus() != ProjectStatus.PS_VALID)
                refused = 1;
            Console.WriteLine("citation: " + project.GetCitation());
            project.Dispose();
        }
        NativeLog.SendTo(null);

        // The sink is handed a line's prefix, text and line feed apart.
        lock (log)
            foreach (string line in string.Join("", log).Split('\n'))
                if (line.StartsWith("W: "))
                    Console.WriteLine(line);
        return refused;
    }
}
