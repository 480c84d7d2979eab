// The readers of image files and remote volumes, and the functions that open them.

// Scripts do not see the classes between a reader and IReader.
#define ImageSequenceReader IReader
%header_file("foundation/voxels/readers/pngreader.h")

%header_file("foundation/voxels/readers/jpegreader.h")
%header_file("foundation/voxels/readers/tiffreader.h")
%header_file("foundation/voxels/readers/hdf5/hdf5reader.h")
%header_file("foundation/voxels/readers/dicom/dicomfileinfo.h")
%ignore DICOMReader::Description;
%header_file("foundation/voxels/readers/dicom/dicomreader.h")
%header_file("foundation/voxels/readers/olympus/olympusreader.h")
%header_file("foundation/voxels/readers/bossdb/bossdbreader.h")
%ignore DirectoryDescription::FileKeyCombo;
%header_file("foundation/voxels/readers/directorydescription.h")

%ignore OpenLIF;
%ignore OpenCZI;
%ignore OpenNd2;
%ignore Open3i;
%header_file("foundation/voxels/readers/readerfactories.h")
