// The one place that knows every kind of receiver, so that the base class
// does not depend on its own subclasses.
#include "engine/receivers/Receiver.h"

#include "engine/receivers/AsiTsReceiver.h"
#include "engine/receivers/DabReceiver.h"
#include "engine/receivers/EncTsReceiver.h"
#include "engine/receivers/IpTsReceiver.h"
#include "engine/receivers/IqReceiver.h"
#include "engine/receivers/RfTsReceiver.h"
#include "engine/receivers/SdiReceiver.h"
#include "engine/receivers/SpiTsReceiver.h"
#include "engine/threads/TempString.h"

// The type comes as a plain int, so a number outside the enum can arrive and ends in the default
// branch: 6 gives the SPI receiver, 8 gives an alarm in the log, not in the status bar, and
// nullptr. The caller must test for that before calling Init, which does the attaching. The
// receiver keeps a reference to the context, so the context must live longer.
CReceiver* CReceiver::CreateByType(int type, ReceiverContext& context)
{
    switch (type) {
    case RX_TYPE_ASI:
        return new CAsiTsReceiver(context);
    case RX_TYPE_IP:
        return new CIpTsReceiver(context);
    case RX_TYPE_RF:
        return new CRfTsReceiver(context);
    case RX_TYPE_SDI:
        return new CSdiReceiver(context);
    case RX_TYPE_IQ:
        return new CIqReceiver(context);
    case RX_TYPE_DAB:
        return new CDabReceiver(context);
    case RX_TYPE_SPI:
        return new CSpiTsReceiver(context);
    case RX_TYPE_ENC:
        return new CEncTsReceiver(context);
    default:
        context.Report(LOG_ALARM, TempString("Trying to create a receiver of invalid type %d", type).str(), false,
                       true);
        return nullptr;
    }
}
