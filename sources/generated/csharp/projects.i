// The project store, conversion and masks.

%header_file("projectfileio/coordinateframe.h")
%header_file("projectfileio/dbaccessor.h")

// A default project starts worker pools, so none is made just to be assigned to.
%feature("valuewrapper") ProjectIO::Project;
%header_file("projectfileio/project.h")
%header_file("projectfileio/projectmeta.h")
%header_file("projectfileio/projectimplinterface.h")

%header_file("projectfileio/signing.h")
%feature("except", canthrow=1) ConversionDriver::Start
{
    %native_call($action ThrowIfConversionFailed(*arg1);)
}
%header_file("foundation/voxels/conversion/conversiondriver.h")
%feature("except", canthrow=1) ::GetCustomBlock
{
    %native_call(ThrowIfBoxRefused(arg1, arg2, arg3); $action)
}
%header_file("foundation/voxels/conversion/blockaccess.h")
%include "generated/common/conversion.i"
%feature("except", canthrow=1) MaskOctreeReader::GetCustomBlock
{
    %native_call(ThrowIfMaskBoxRefused(*arg1, arg2, arg3); $action)
}
%header_file("projectfileio/masks/maskoctreereader.h")
%{
static void ThrowIfMaskBoxRefused(const MaskOctreeReader& reader, int frame, int depth)
{
    if (const std::optional<std::string> refusal = reader.FindBoxRefusal(frame, depth))
        throw std::runtime_error(*refusal);
}
%}
%header_file("projectfileio/masks/maskoctreerasterextractor.h")
%header_file("projectfileio/masks/maskstatscalculator.h")

// Hosts do not see the classes between a reader and IReader.
#define ProjectBoxReader IReader
#define ProjectPairReader IReader
%header_file("projects/readers/combinedvolumereader.h")

%header_file("projects/readers/projectextractorreader.h")
%header_file("foundation/voxels/live/liveprojectbuilder.h")
