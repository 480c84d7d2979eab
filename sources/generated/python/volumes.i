// Rasters, the reader interface, providers and filters.

%header_file("foundation/voxels/raster.h")

// Scripts hold volume records as a bare vector.
%ignore IReader::VolumeInfo;
%header_file("foundation/voxels/ireader.h")
// To scripts a shared reader is a handle to pass on, with nothing to read.
namespace std
{
template <class T> class shared_ptr
{
public:
    shared_ptr();
};
}
%template(IReaderPtr) std::shared_ptr<IReader>;

%header_file("foundation/voxels/dataprovider.h")
// The combiners' common base is no class of its own to scripts.
%ignore ChannelCombiner;
%header_file("foundation/voxels/imageprocessing/filters/readerfilters.h")
