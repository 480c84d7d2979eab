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

// Of the narration library, hosts only hear when a narration was saved or deleted.
%ignore NarrationLibrary::ReloadLibrary;
%ignore NarrationLibrary::GetFiles;
%ignore NarrationLibrary::GetFolders;
%ignore NarrationLibrary::GetFileNames;
%ignore NarrationLibrary::GetIndexByPath;
%ignore NarrationLibrary::GetPathFromFilename;
%ignore NarrationLibrary::HasFile;
%ignore NarrationLibrary::HasCollision;
%ignore NarrationLibrary::CreateNarrationFile;
%ignore NarrationLibrary::UpdateNarrationFile;
%ignore NarrationLibrary::ImportFile;
%ignore NarrationLibrary::ExportNarration;
%ignore NarrationLibrary::CreateFolder;
%ignore NarrationLibrary::RenameFile;
%ignore NarrationLibrary::MoveFilePath;
%ignore NarrationLibrary::UpdateIndex;
%ignore NarrationLibrary::RemoveFile;
%ignore NarrationLibrary::GetThumbnailImage;
%ignore NarrationLibrary::SetThumbnailImage;
%ignore NarrationLibrary::NarrationDeletedFromVR;
%header_file("datalibraries/narrationlibrary.h")
