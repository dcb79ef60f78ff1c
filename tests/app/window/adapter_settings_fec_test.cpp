// test-label: ip
// FEC switched on in the IP settings dialog: datagrams lost on the way are
// rebuilt from the FEC streams on the port + 2 and + 4, and the recording
// holds the whole stream.
#include "support/AdapterSettingsStream.h"

#include "IpAdapterSettingsDlg.h"
#include "engine/settings/SettingsStore.h"

#include <QAbstractButton>

using namespace testsupport;

class AdapterSettingsFecTest : public AdapterSettingsRecording {
protected:
    std::string PortKey() const override { return "4702160000_04"; }
};

TEST_F(AdapterSettingsFecTest, LostDatagramsAreRebuiltFromTheFecStreams)
{
    if (!vzsim::NetworkReception())
        GTEST_SKIP() << "IP ports generate in this build";
    using C = CDta160AdapterSettingsDlg;
    // The stream needs three ports: this one for the media, + 2 for the column FEC and + 4 for the
    // row FEC.
    const int port = PortWithFecPorts();
    ASSERT_GT(port, 0);
    RunSettings([&](ui::Dialog& modal) {
        auto& d = dynamic_cast<C&>(modal);
        TypeAddress(d, C::IDC_MULTICAST_ADDRESS, {"127", "0", "0", "1"});
        d.OnKillfocusMulticastAddress();
        d.SetDlgItemText(C::IDC_PORT, QString::number(port));
        d.OnKillfocusPort();
        d.Item<QAbstractButton>(C::IDC_FEC)->click();
        d.Item<QAbstractButton>(C::IDC_CLOSE)->click();
    });
    ASSERT_EQ(GetSettingsStore().GetIpParameters()->fecMode, 1);
    ASSERT_EQ(StatusText(), QStringLiteral("TS over IP parameters successfully set"));

    // 25 datagrams to a matrix and 60 matrices make 1500 datagrams.
    const int L = 5, D = 5, matrices = 60;
    const std::vector<testsupport::Bytes> media = RtpMedia(L * D * matrices);
    const testsupport::Fec fec = testsupport::MakeFec(media, L, D);
    const std::vector<std::uint8_t> bytes = RecordWhileSending(
        [&] {
            Udp tx;
            // The lost position moves by 7 from matrix to matrix: matrix 1 loses datagram 25 + 7 =
            // 32, matrix 4 loses 100 + 28 % 25 = 103. As 7 and 25 share no factor, 60 matrices put
            // the loss at every position at least twice.
            for (int m = 0; m < matrices; ++m) {
                // One datagram of each matrix never arrives.
                const int lost = m * L * D + (m * 7) % (L * D);
                for (int i = m * L * D; i < (m + 1) * L * D; ++i) {
                    if (i != lost)
                        tx.SendTo(port, media[size_t(i)]);
                    // The lost datagram takes its turn in the pacing too, so only its data is
                    // absent.
                    Pace();
                }
                // A matrix has L column and D row datagrams, so its own start at m * L and m * D.
                for (int k = 0; k < L; ++k)
                    tx.SendTo(port + 2, fec.columns[size_t(m * L + k)]);
                for (int k = 0; k < D; ++k)
                    tx.SendTo(port + 4, fec.rows[size_t(m * D + k)]);
            }
        },
        std::uintmax_t(L * D * matrices / 2) * 7 * 188);
    // More than 750 datagrams of 1316 bytes must be there, so that a short recording cannot pass
    // just by holding no wrong byte.
    ASSERT_GT(bytes.size(), std::size_t(L * D * matrices / 2) * 7 * 188);
    EXPECT_EQ(testsupport::WrongBytes(bytes), 0u);
}
