#include "pacs/decodercatch.h"

#include <dcmtk/dcmdata/dctypes.h>
#include <dcmtk/dcmjpeg/djutils.h>
#include <dcmtk/dcmjpls/djlsutil.h>
#include <dcmtk/oflog/appender.h>
#include <dcmtk/oflog/spi/logevent.h>

#include <mutex>

namespace
{
namespace log4cplus = dcmtk::log4cplus;

thread_local DecoderCatch* t_catch = nullptr;

/// The only appender of a decoder's logger, which no longer hands its events to its parents itself: it holds an event
/// for the catch of the thread that logs it, or else hands it on to the logger's parents as the logger would have.
class Diverter : public log4cplus::Appender
{
public:
    explicit Diverter(log4cplus::Logger logger) : m_logger(std::move(logger)) {}
    ~Diverter() override { destructorImpl(); }
    void close() override {}

protected:
    void append(const log4cplus::spi::InternalLoggingEvent& event) override
    {
        if (!DecoderCatch::Hold(event.getMessage().c_str()))
            m_logger.getParent().callAppenders(event);
    }

private:
    /// Asked for its parent at each event, as the loggers between it and the root may come later.
    log4cplus::Logger m_logger;
};

/// Puts a diverter under each logger of the decoders where it has none, as after the toolkit's logging was configured
/// anew: those of the JPEG and JPEG-LS codecs, and that of the data dictionary's module, which holds the RLE codec and
/// the choice of a representation.
void DivertDecoderLoggers()
{
    constexpr const char* k_diverterName = "store's decoder catch";
    static std::mutex s_mutex;
    const std::scoped_lock lock(s_mutex);
    for (OFLogger* logger : {&DCM_dcmdataLogger, &DCM_dcmjpegLogger, &DCM_dcmjplsLogger})
    {
        if (logger->getAppender(k_diverterName))
            continue;
        log4cplus::SharedAppenderPtr diverter(new Diverter(*logger));
        diverter->setName(k_diverterName);
        logger->addAppender(diverter);
        logger->setAdditivity(false);
    }
}
} // namespace

DecoderCatch::DecoderCatch() : m_outer(t_catch)
{
    DivertDecoderLoggers();
    t_catch = this;
}

DecoderCatch::~DecoderCatch() { t_catch = m_outer; }

bool DecoderCatch::Hold(const std::string& line)
{
    if (!t_catch)
        return false;
    t_catch->m_lines.push_back(line);
    return true;
}
