// The user's volume and presentation libraries.

%header_file("datalibraries/volumelibrary.h")
%header_file("datalibraries/presentationlibrary.h")
