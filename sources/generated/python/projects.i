// The project store and conversion.

%header_file("projectfileio/coordinateframe.h")
%header_file("projectfileio/dbaccessor.h")

// A default project starts worker pools, so none is made just to be assigned to.
%feature("valuewrapper") ProjectIO::Project;
// What opening a project found and did to its files reaches a script as warnings: it would otherwise write over them
// unawares. So does why it was refused, where a script is handed only a project whose status is invalid.
%{
#include "projectfileio/project.h"

static std::vector<std::string> DescribeOpening(const ProjectIO::Project& opened)
{
    std::vector<std::string> said = opened.GetNotices();
    if (opened.GetStatus() == ProjectIO::PS_INVALID && !opened.GetLastError().empty())
        said.push_back(opened.GetLastError());
    return said;
}
%}
%define %warns_of_opening(NAME)
%exception NAME
{
    %native_call($action)
    if (!WarnOfEach(DescribeOpening(result)))
        SWIG_fail;
}
%enddef
%warns_of_opening(ProjectIO::OpenProject)
%warns_of_opening(ProjectIO::OpenProjectWithKey)
%warns_of_opening(ProjectIO::OpenProjectForImportingEncrypted)
%warns_of_opening(ProjectIO::OpenMouselight)
%header_file("projectfileio/project.h")

// So does what a conversion tells the user.
%exception ConversionDriver::Start
{
    %native_call($action ThrowIfConversionFailed(*arg1);)
    if (!WarnOfEach(arg1->GetWarnings()))
        SWIG_fail;
}
%header_file("foundation/voxels/conversion/conversiondriver.h")
%ignore Block;
%exception ::GetCustomBlock
{
    %native_call(ThrowIfBoxRefused(arg1, arg2, arg3); $action)
}
%header_file("foundation/voxels/conversion/blockaccess.h")
%include "generated/common/conversion.i"
