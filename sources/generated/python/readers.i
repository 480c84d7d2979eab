// The readers of image files and remote volumes, and the functions that open them.

// Scripts do not see the classes between a reader and IReader.
#define ImageSequenceReader IReader
%header_file("foundation/voxels/readers/pngreader.h")

%header_file("foundation/voxels/readers/jpegreader.h")
%header_file("foundation/voxels/readers/tiffreader.h")

// The point lists and the tracing that an HDF5 file holds reach scripts as bare pointer objects, to be handed to a
// project. They have no class, so it is their type that deletes them when the pointer object goes.
%define %bare_owned_result(TYPE...)
%typemap(out, noblock=1) TYPE
{
    AdoptBareResults<$1_ltype>($&1_descriptor);
    $result = SWIG_NewPointerObj((new $1_ltype($1)), $&1_descriptor, SWIG_POINTER_OWN | SWIG_POINTER_NOSHADOW);
}
%enddef

%{
template <class T> static PyObject* DeleteBareResult(PyObject* /*module*/, PyObject* pointer)
{
    delete static_cast<T*>(reinterpret_cast<SwigPyObject*>(pointer)->ptr);
    Py_RETURN_NONE;
}

/// Gives the type a destructor, once.
template <class T> static void AdoptBareResults(swig_type_info* type)
{
    static PyMethodDef destroy = {"delete", DeleteBareResult<T>, METH_O, nullptr};
    if (type->clientdata)
        return;
    auto* record = static_cast<SwigPyClientData*>(calloc(1, sizeof(SwigPyClientData)));
    record->destroy = PyCFunction_New(&destroy, nullptr);
    type->clientdata = record;
}
%}

%bare_owned_result(std::vector<std::vector<glm::vec3>>)
%bare_owned_result(SWCP::Graph)
%header_file("foundation/voxels/readers/hdf5/hdf5reader.h")
%header_file("foundation/voxels/readers/dicom/dicomfileinfo.h")
%ignore DICOMReader::Description;
%header_file("foundation/voxels/readers/dicom/dicomreader.h")
%header_file("foundation/voxels/readers/olympus/olympusreader.h")
%header_file("foundation/voxels/readers/bossdb/bossdbreader.h")
%ignore DirectoryDescription::FileKeyCombo;
// What an inspection leaves out of the folder reaches a script as warnings, since the file list does not show it.
%exception DirectoryDescription::InspectByReferenceFile
{
    %native_call($action)
    if (!WarnOfEach(arg1->GetNotices()))
        SWIG_fail;
}
%header_file("foundation/voxels/readers/directorydescription.h")

%ignore OpenLIF;
%ignore OpenCZI;
%ignore OpenNd2;
%ignore Open3i;
%header_file("foundation/voxels/readers/readerfactories.h")
