// Rasters, the reader interface, filters and image files.

%proxy_parameter(ProjectIO::DataType&, "out DataType", "out $csinput")
%proxy_parameter(ProjectIO::Channels&, "out Channels", "out $csinput")
%header_file("foundation/voxels/raster.h")

%header_file("foundation/voxels/ireader.h")
%template(IReaderPtr) std::shared_ptr<IReader>;

// To hosts, neither a provider nor a filter is an IReader.
%typemap(csbase, replace="1") DataProvider ""
%csmethodmodifiers "public";
%header_file("foundation/voxels/dataprovider.h")

%ignore Operator;
%ignore ChannelCombiner;
%header_file("foundation/voxels/imageprocessing/filters/readerfilters.h")
%feature("cs:methodmodifiers", "");

%header_file("foundation/voxels/emptyreader.h")
%header_file("foundation/voxels/imagefiles/saveimage.h")
%header_file("foundation/voxels/imageprocessing/registration/elastixregistration.h")

%address(PyObject*)
%header_file("generated/python/bridge/pythonbridge.h")
