/*
 * Delivers IQ samples in any whole number of bytes and derives their bit rate from the
 * demodulation control.
 */
#include "engine/receivers/IqReceiver.h"

CIqReceiver::CIqReceiver(ReceiverContext& context) : CReceiver("IQ", RX_TYPE_IQ, context) {}

VzResult CIqReceiver::Read(void* buffer, int& length) { return ReadAvailable(buffer, length, 1); }

bool CIqReceiver::GetTsRate(std::int64_t& rate)
{
    int modType = 0, value1 = 0, sampleRate = 0, value3 = 0;
    if (!GetDemodControl(modType, value1, sampleRate, value3))
        return false;
    // For example, 10 MS/s gives 320,000,000 bit/s.
    rate = std::int64_t{32} * sampleRate; // 64 bits: above 67 MS/s the product leaves int32
    return true;
}
