#pragma once
// Adapters that the built-in simulated set lacks, for the device types the
// window treats apart: a VZU-238 (multi-standard, its own option lists and a
// settle time after its PLP list), a VZA-122 (stream-id pane), a VZA-2132
// (twelve constellations), a VZU-236 (cable without packet-size fields).
#include <string>

namespace testsupport {

inline const std::string& DescribedAdapters()
{
    static const std::string text = R"(# Adapters for the window tests
[simulator]
driver-compatible = yes

[device 4700238000]
type = 238
category = usb
name = VZU-238
port 1 = DVB-T2 rf DVB-T DVB-T2 DVB-C2 ISDB-T
port 1 rate = 30000000
port 1 plps = 0 3
port 1 c2-slice = 4: 5 6
port 1 tuner = 45000000 1002000000
port 2 = DVB-T2 rf DVB-T DVB-T2
port 2 rate = 22000000
port 2 plps = 7

[device 4700122000]
type = 122
name = VZA-122
port 1 = ASI asi
port 1 long = DVB-ASI
port 1 rate = 31668000
port 1 stream-id = 9

[device 4702132000]
type = 2132
name = VZA-2132
port 1 = DVB-S2 rf DVB-S LNB L3
port 1 rate = 45000000

[device 4700236000]
type = 236
category = usb
name = VZU-236
port 1 = QAM rf QAM-A QAM-B QAM-C
port 1 rate = 38000000
)";
    return text;
}

} // namespace testsupport
