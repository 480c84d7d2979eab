// The warnings that the library logs while a host works.
using System;
using System.Collections.Generic;

static class Warnings
{
    // Each warning line of the log written while the work ran, with its prefix; or each line of the levels whose
    // prefixes are given.
    public static List<string> During(Action work, params string[] prefixes)
    {
        if (prefixes.Length == 0)
            prefixes = new[] { "W: " };
        var log = new List<string>();
        NativeLog.SendTo(line => { lock (log) log.Add(line); });
        work();
        NativeLog.SendTo(null);

        // The sink is handed a line's prefix, text and line feed apart.
        var warnings = new List<string>();
        lock (log)
            foreach (string line in string.Join("", log).Split('\n'))
                if (Array.Exists(prefixes, prefix => line.StartsWith(prefix)))
                    warnings.Add(line);
        return warnings;
    }
}
