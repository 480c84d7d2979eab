// The one class that hosts derive from. This file comes last, as its rules for texts are for this class alone.

// The host's function receives what the host's string callback made of the text, and frees it.
%typemap(directorin) const std::string& "$input = SWIG_csharp_string_callback($1.c_str());"
%typemap(imtype) const std::string& "global::System.IntPtr"
%typemap(csdirectorin) const std::string& "NativeText.Take($iminput)"
%typemap(csin, pre="    var text = global::System.Runtime.InteropServices.Marshal.StringToHGlobalAnsi($csinput);",
               post="      global::System.Runtime.InteropServices.Marshal.FreeHGlobal(text);") const std::string& "text"

%feature("director") CSharpCallback;
%header_file("common/csharpcallback.h")
