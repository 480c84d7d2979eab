using System;
using System.Runtime.InteropServices;

/// <summary>Receives the library's log as text, for hosts that would rather not format a va_list themselves.</summary>
public static class NativeLog
{
    delegate void LoggingFunction(IntPtr format, IntPtr arguments);

    static readonly LoggingFunction function = Format;
    static volatile Action<string> sink;

    static NativeLog()
    {
        // The library still logs while it unloads, when the runtime is gone.
        AppDomain.CurrentDomain.ProcessExit += delegate { libTevoran.LoggingFunc = IntPtr.Zero; };
    }

    /// <summary>Sends the log to <paramref name="write"/>, or nowhere if that is null. It is called on any thread,
    /// with a line's prefix, text and line feed apart, and must not throw.</summary>
    public static void SendTo(Action<string> write)
    {
        sink = write;
        libTevoran.LoggingFunc = write == null ? IntPtr.Zero : Marshal.GetFunctionPointerForDelegate(function);
    }

    static void Format(IntPtr format, IntPtr arguments)
    {
        IntPtr formatted;
        if (vasprintf(out formatted, format, arguments) < 0)
            return;
        string text = NativeText.Decode(formatted);
        free(formatted);
        sink?.Invoke(text);
    }

    [DllImport("libc")]
    static extern int vasprintf(out IntPtr text, IntPtr format, IntPtr arguments);

    [DllImport("libc")]
    static extern void free(IntPtr memory);
}
