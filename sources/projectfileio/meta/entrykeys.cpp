#include "projectfileio/meta/entrykeys.h"

#include "zrframework/zrlog.h"

namespace ProjectIO
{
bool WriteOrReport(DBAccessor& db, const DBBatch& batch, const char* failure)
{
    const bool isWritten = db.Write(batch);
    if (!isWritten)
        QZERROR("%s", failure);
    return isWritten;
}
} // namespace ProjectIO
