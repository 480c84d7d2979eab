using System;
using System.Runtime.InteropServices;
using System.Text;

/// <summary>Turns the library's texts into strings.</summary>
static class NativeText
{
    public delegate string Callback(IntPtr text);

    static readonly Encoding StrictUtf8 = new UTF8Encoding(false, true);

    /// <summary>Installs the string callback. The caller keeps the result alive.</summary>
    public static Callback Register()
    {
        Callback callback = Decode;
        SWIGRegisterStringCallback_libTevoran(callback);
        return callback;
    }

    /// <summary>Reads UTF-8, or else Latin-1, in which microscopes like to write "µm".</summary>
    public static string Decode(IntPtr text)
    {
        if (text == IntPtr.Zero)
            return null;

        var bytes = new byte[(int)strlen(text)];
        Marshal.Copy(text, bytes, 0, bytes.Length);
        try
        {
            return StrictUtf8.GetString(bytes);
        }
        catch (DecoderFallbackException)
        {
            return new string(Array.ConvertAll(bytes, b => (char)b));
        }
    }

    /// <summary>Decodes and frees a text that the string callback made.</summary>
    public static string Take(IntPtr text)
    {
        string decoded = Decode(text);
        Marshal.FreeHGlobal(text);
        return decoded;
    }

    [DllImport("libTevoran")]
    static extern void SWIGRegisterStringCallback_libTevoran(Callback callback);

    [DllImport("libc")]
    static extern UIntPtr strlen(IntPtr text);
}
