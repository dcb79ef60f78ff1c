/*
 * Supplies the simulator's default configuration as one text: a general section, then a section
 * per simulated adapter with its type, firmware, location, identity data and ports. The text is
 * plain data here; the function neither parses nor checks it, so a mistake in it shows up only
 * where it is read. Callers share one string, built on the first call and handed out by reference.
 */
#include "SimConfig.h"

namespace vzsim {

// One port of every input kind the recorder supports. Serial numbers are
// 47, the type number in five digits and a three-digit index.
const std::string& BuiltInConfigText()
{
    // Everything between the raw string's delimiters is content, including the line that starts
    // with a hash sign, and a closing parenthesis followed by a double quote would end it early.
    // Type 235 pads to 00235 and gives serial 4700235000; the serial stands in both the section
    // header and the vpd SN line, so change the two together. Port numbers may have gaps, as in
    // type 2160 with ports 1 and 4. Keys such as c2-slice and dab-service repeat within a section,
    // so each such line counts, not just the last.
    static const std::string text = R"(# Built-in simulated adapters
[simulator]
driver-compatible = yes

[device 4702145000]
type = 2145
firmware = 4
location = PCIe bus 2, slot 0
vpd PN = VZA-2145
vpd EC = Rev 3
vpd SN = 4702145000
vpd XT = 27.000000 MHz
port 1 = ASI asi
port 1 long = DVB-ASI
port 1 rate = 38000000
port 2 = ASI asi sdi
port 2 long = DVB-ASI/SDI
port 2 packet = 204
port 2 rate = 24000000
port 3 = SPI spi
port 3 long = DVB-SPI
port 3 rate = 52000000

[device 4702154000]
type = 2154
firmware = 6
location = PCIe bus 3, slot 0
vpd PN = VZA-2154
vpd EC = Rev 2
vpd SN = 4702154000
vpd XT = 148.500000 MHz
port 1 = SDI sdi
port 1 video = 89
port 2 = HD-SDI hdsdi
port 2 video = 67
port 3 = 3G-SDI 3gsdi
port 3 video = 56

[device 4700235000]
type = 235
category = usb
firmware = 3
location = USB bus 1, port 4
vpd PN = VZU-235
vpd EC = Rev 1
vpd SN = 4700235000
vpd XT = 24.000000 MHz
port 1 = DVB-T rf DVB-T
port 1 rate = 24128342
port 1 rf-level = -63
port 1 tuner = 47000000 862000000

[device 4702131000]
type = 2131
firmware = 9
location = PCIe bus 4, slot 0
vpd PN = VZA-2131
vpd EC = Rev 4
vpd SN = 4702131000
vpd XT = 27.000000 MHz
port 1 = DVB-T2 rf DVB-T DVB-T2 T2-MI
port 1 rate = 36141000
port 1 rf-level = 37
port 1 plps = 0 1 2
port 1 tuner = 47000000 862000000

[device 4702138000]
type = 2138
firmware = 5
location = PCIe bus 5, slot 0
vpd PN = VZA-2138
vpd EC = Rev 2
vpd SN = 4702138000
vpd XT = 27.000000 MHz
port 1 = DVB-C2 rf DVB-C2 QAM-A QAM-C
port 1 rate = 51000000
port 1 rf-level = 67
port 1 snr = 356
port 1 c2-slice = 0: 1 2
port 1 c2-slice = 1: 3
port 2 = ISDB-T rf ISDB-T
port 2 rate = 23234000
port 2 rf-level = 67
port 3 = IQ iq DVB-T
port 3 long = IQ samples
port 3 rf-level = 67
port 4 = DAB dab
port 4 tuner = 174000000 240000000
port 4 rf-level = 67
port 4 dab-service = 1, mpeg, 128, Kelvra Radio 1
port 4 dab-service = 2, aac, 96, Kelvra Jazz+
port 4 dab-service = 3, aac, 64, Kelvra News+
port 4 dab-service = 5, data, 32, Kelvra Data

[device 4702139000]
type = 2139
firmware = 4
location = PCIe bus 9, slot 0
vpd PN = VZA-2139
vpd EC = Rev 3
vpd SN = 4702139000
vpd XT = 27.000000 MHz
port 1 = QAM rf QAM-A QAM-B QAM-C
port 1 long = DVB-C/J.83
port 1 rate = 38147000
port 1 rf-level = 87
port 1 modtype = 6
port 1 symbol-rate = 6900000
port 1 snr = 352
port 1 ber = 1.2e-9

[device 4700234000]
type = 234
category = usb
firmware = 2
location = USB bus 1, port 2
vpd PN = VZU-234
vpd EC = Rev 1
vpd SN = 4700234000
vpd XT = 24.000000 MHz
port 1 = ATSC rf ATSC QAM-B
port 1 rate = 19392658
port 1 rf-level = -13
port 1 symbol-rate = 5360537

[device 4702137000]
type = 2137
firmware = 7
location = PCIe bus 6, slot 0
vpd PN = VZA-2137
vpd EC = Rev 5
vpd SN = 4702137000
vpd XT = 27.000000 MHz
port 1 = DVB-S2 rf DVB-S LNB APSK L3
port 1 rate = 58000000
port 1 rf-level = 7
port 1 modtype = 33
port 1 code-rate = 2
port 2 = DVB-S2 rf DVB-S LNB
port 2 rate = 38000000
port 2 rf-level = 7

[device 4702180000]
type = 2180
firmware = 3
location = PCIe bus 7, slot 0
vpd PN = VZA-2180
vpd EC = Rev 1
vpd SN = 4702180000
vpd XT = 27.000000 MHz
port 1 = ENC enc
port 1 long = AV encoder
port 1 rate = 8000000

[device 4702160000]
type = 2160
firmware = 8
location = PCIe bus 8, slot 0
vpd PN = VZA-2160
vpd EC = Rev 2
vpd SN = 4702160000
vpd XT = 125.000000 MHz
port 1 = ASI asi
port 1 long = DVB-ASI
port 4 = IP ip
port 4 long = IP
port 4 rate = 20000000

[device 4700122000]
type = 122
firmware = 2
location = PCIe bus 10, slot 0
vpd PN = VZA-122
vpd EC = Rev 1
vpd SN = 4700122000
vpd XT = 27.000000 MHz
port 1 = ASI asi
port 1 long = DVB-ASI
port 1 rate = 31668000
port 1 stream-id = 1

[device 4799999000]
type = 99999
category = network
name = Network
firmware = 1
location = Network interface
vpd PN = Network
vpd SN = 4799999000
port 1 = IP ip
port 1 long = IP
port 1 rate = 15000000
)";
    // The static string is initialised once, even if several threads make the first call together.
    // The reference stays valid until static objects are destroyed at program exit, so callers
    // need no copy.
    return text;
}

} // namespace vzsim
