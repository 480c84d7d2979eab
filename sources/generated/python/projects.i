// The project store and conversion.

%header_file("projectfileio/coordinateframe.h")
%header_file("projectfileio/dbaccessor.h")

// A default project starts worker pools, so none is made just to be assigned to.
%feature("valuewrapper") ProjectIO::Project;
%define %warns_of_opening(NAME)
%exception NAME
{
    %native_call($action)
    if (!WarnOfOpening(result))
        SWIG_fail;
}
%enddef
%warns_of_opening(ProjectIO::OpenProject)
%warns_of_opening(ProjectIO::OpenProjectWithKey)
%header_file("projectfileio/project.h")

%exception ConversionDriver::Start
{
    %native_call($action ThrowIfConversionFailed(*arg1);)
    if (!WarnOfConversion(*arg1))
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
// What a conversion tells the user reaches a script as Python warnings, which it may filter or turn into errors.
%{
static bool WarnOfConversion(const ConversionDriver& driver)
{
    for (const std::string& warning : driver.GetWarnings())
        if (PyErr_WarnEx(PyExc_UserWarning, warning.c_str(), 2) != 0)
            return false;
    return true;
}
%}
// So does what opening a project found and did to its files, which a script would otherwise write over unawares.
%{
static bool WarnOfOpening(const ProjectIO::Project& project)
{
    for (const std::string& notice : project.GetNotices())
        if (PyErr_WarnEx(PyExc_UserWarning, notice.c_str(), 2) != 0)
            return false;
    return true;
}
%}
