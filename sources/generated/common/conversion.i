// A synchronous conversion that failed is an error of the calling language, as a script or a host may read no log.
// Included after the driver's header; each language routes ConversionDriver::Start through it.
%{
static void ThrowIfConversionFailed(const ConversionDriver& driver)
{
    if (const std::string error = driver.GetError(); !error.empty())
        throw std::runtime_error(error);
}
%}
