/*
 * Only picks the SPI IO standard; InitTsPort and CTsReceiver do the rest.
 */
#include "engine/receivers/SpiTsReceiver.h"

#include <vorez/VzConstants.h>

CSpiTsReceiver::CSpiTsReceiver(ReceiverContext& context) : CReceiver("SPI", RX_TYPE_SPI, context) {}

bool CSpiTsReceiver::Init() { return InitTsPort(VZ_IOCONFIG_SPI, "SPI"); }
