// What the host programs share: the list of what went otherwise, the null arguments handed to entry points, the
// library started with a window, its frames run until something holds, and the closing report. Each program writes
// one line for each thing that went otherwise, and exits with 1 if there was any.
using System;
using System.Collections.Generic;
using System.Diagnostics;

/// Counts how often it was called, and cancelled.
class Counter : CSharpCallback
{
    public int Calls, Cancels;

    public override void PerformVoidCallback() { ++Calls; }
    public override void CancelCallback() { ++Cancels; }
}

static class Checks
{
    public static readonly List<string> Failures = new List<string>();
    public static readonly TimeSpan Patience = TimeSpan.FromSeconds(60);

    public static void Check(bool condition, string what)
    {
        if (!condition)
            Failures.Add(what);
    }

    /// The call raises the null-argument exception with the message.
    public static void ExpectNull(string message, Action call)
    {
        try
        {
            call();
            Failures.Add(message + ": nothing was raised");
        }
        catch (ArgumentNullException error)
        {
            if (!error.Message.Contains(message))
                Failures.Add(message + ": said \"" + error.Message + "\"");
        }
    }

    /// The library with a window, or null when none could be opened.
    public static ExecutionDriver OpenWindow()
    {
        var driver = new ExecutionDriver();
        if (driver.Initialize(false) == 0 && driver.GetApp().GetHasGlfw())
            return driver;
        Console.WriteLine("no window with OpenGL could be opened");
        return null;
    }

    /// Runs frames until `done` holds or patience runs out, and says whether it held.
    public static bool RunUntil(ExecutionDriver driver, Func<bool> done)
    {
        for (var waited = Stopwatch.StartNew(); waited.Elapsed < Patience; driver.Update())
            if (done())
                return true;
        return false;
    }

    public static void ShutDown(ExecutionDriver driver)
    {
        driver.Close();
        driver.Update();
        driver.Dispose();
    }

    /// Writes each failure and their count after `title`, and gives the exit code.
    public static int Report(string title)
    {
        foreach (string failure in Failures)
            Console.WriteLine(failure);
        Console.WriteLine(title + " checks: " + Failures.Count);
        return Failures.Count == 0 ? 0 : 1;
    }
}
