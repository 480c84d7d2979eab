// The project store and conversion.

%header_file("projectfileio/coordinateframe.h")
%header_file("projectfileio/dbaccessor.h")

// A default project starts worker pools, so none is made just to be assigned to.
%feature("valuewrapper") ProjectIO::Project;
%header_file("projectfileio/project.h")

%exception ConversionDriver::Start
{
    %native_call($action ThrowIfConversionFailed(*arg1);)
}
%header_file("foundation/voxels/conversion/conversiondriver.h")
%ignore Block;
%exception ::GetCustomBlock
{
    %native_call(ThrowIfBoxRefused(arg1, arg2, arg3); $action)
}
%header_file("foundation/voxels/conversion/blockaccess.h")
%include "generated/common/conversion.i"
