/*
 * Sets up the shared transport-stream port with the ASI IO standard.
 */
#include "engine/receivers/AsiTsReceiver.h"

#include <vorez/VzConstants.h>

CAsiTsReceiver::CAsiTsReceiver(ReceiverContext& context) : CReceiver("ASI", RX_TYPE_ASI, context) {}

bool CAsiTsReceiver::Init() { return InitTsPort(VZ_IOCONFIG_ASI, "ASI"); }
