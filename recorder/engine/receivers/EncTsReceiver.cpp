/*
 * Names the ENC kind and leaves the port set-up to InitTsPort, given the encoder's IO standard.
 */
#include "engine/receivers/EncTsReceiver.h"

#include <vorez/VzConstants.h>

CEncTsReceiver::CEncTsReceiver(ReceiverContext& context) : CReceiver("ENC", RX_TYPE_ENC, context) {}

bool CEncTsReceiver::Init() { return InitTsPort(VZ_IOCONFIG_AVENC, "ENC"); }
