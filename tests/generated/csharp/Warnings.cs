// The warnings that the library logs while a host works.
using System;
using System.Collections.Generic;

static class Warnings
{
    // Each warning line of the log written while the work ran, with its prefix.
    public static List<string> During(Action work)
    {
        var log = new List<string>();
        NativeLog.SendTo(line => { lock (log) log.Add(line); });
        work();
        NativeLog.SendTo(null);

        // The sink is handed a line's prefix, text and line feed apart.
        var warnings = new List<string>();
        lock (log)
            foreach (string line in string.Join("", log).Split('\n'))
                if (line.StartsWith("W: "))
                    warnings.Add(line);
        return warnings;
    }
}
