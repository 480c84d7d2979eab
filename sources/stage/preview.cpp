/*
 * Rebuilds a preview marked as stale, but only while visible.
 */
#include "stage/preview.h"

void Preview::RefreshIfNeeded()
{
    if (m_isVisible && m_needsRefresh)
        Refresh();
}
