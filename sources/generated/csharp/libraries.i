// The user's libraries and cards.

%header_file("datalibraries/volumelibrary.h")
%header_file("datalibraries/supplementallibrary.h")
%header_file("datalibraries/supplementalfilemanager/supplementalfilemanager.h")
%header_file("datalibraries/pythonscriptlibrary.h")
%header_file("datalibraries/teleprompterscriptlibrary.h")
%header_file("datalibraries/shadersettinglibrary.h")
%header_file("datalibraries/cards/cardrecord.h")

%ignore CardManager::MakePicturePath;
%header_file("datalibraries/cardmanager/cardmanager.h")

%header_file("datalibraries/narrationlibrary.h")
