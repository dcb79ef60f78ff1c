/*
 * Matches a code against the four SDI standards; StartReception asks this before it sets a
 * detected standard.
 */
#include "engine/receivers/SdiIoStandard.h"

#include <vorez/VzConstants.h>

bool IsSdiIoStandard(int ioStandard)
{
    return ioStandard == VZ_IOCONFIG_12GSDI || ioStandard == VZ_IOCONFIG_3GSDI || ioStandard == VZ_IOCONFIG_HDSDI ||
           ioStandard == VZ_IOCONFIG_SDI;
}
