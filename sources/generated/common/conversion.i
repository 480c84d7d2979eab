// A synchronous conversion that failed, and a box that the project does not have, are errors of the calling language,
// as a script or a host may read no log. Included after the headers of the driver and of block access; each language
// routes ConversionDriver::Start and GetCustomBlock through these.
%{
static void ThrowIfConversionFailed(const ConversionDriver& driver)
{
    if (const std::string error = driver.GetError(); !error.empty())
        throw std::runtime_error(error);
}

static void ThrowIfBoxRefused(const ProjectIO::Project& project, int frame, int depth)
{
    if (const std::optional<std::string> refusal = FindBoxRefusal(project, frame, depth))
        throw std::runtime_error(*refusal);
}
%}
