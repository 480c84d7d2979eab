// The readers of image files and remote volumes.

// Hosts do not see the classes between a reader and IReader.
#define ImageSequenceReader IReader
%header_file("foundation/voxels/readers/pngreader.h")

%header_file("foundation/voxels/readers/jpegreader.h")
%header_file("foundation/voxels/readers/tiffreader.h")
%header_file("foundation/voxels/readers/hdf5/hdf5reader.h")
%header_file("foundation/voxels/readers/dicom/dicomfileinfo.h")
%header_file("foundation/voxels/readers/dicom/dicomreader.h")
%header_file("foundation/voxels/readers/czi/czireader.h")
%header_file("foundation/voxels/readers/lif/lifreader.h")
%header_file("foundation/voxels/readers/nd2/nd2reader.h")
%header_file("foundation/voxels/readers/olympus/olympusreader.h")
%header_file("foundation/voxels/readers/slidebook/iiireader.h")
%header_file("foundation/voxels/readers/bossdb/bossdbreader.h")
// What an inspection leaves out of the folder reaches the host's log, since the file list does not show it.
%exception DirectoryDescription::InspectByReferenceFile
{
    %native_call($action for (const std::string& notice : arg1->GetNotices()) Print(LogWarning, "%s", notice.c_str());)
}
%header_file("foundation/voxels/readers/directorydescription.h")
%header_file("foundation/voxels/readers/readerfactories.h")
