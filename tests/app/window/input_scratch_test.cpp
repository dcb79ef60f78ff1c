/*
 * Prints the state in which the window comes up for a list of adapter ports and saves a picture of
 * each, to be looked at by a person; it checks nothing itself. The fixture opens the window for
 * the key taken from the parameter, and the test then lists the modulation and option combos with
 * their selections and the device calls traced so far.
 */
#include "support/WindowFixture.h"
#include "support/DescribedAdapters.h"
#include "KelvraDlgIds.h"
#include "support/SimTrace.h"
#include "engine/settings/SettingsStore.h"
#include <vorez/VzSim.h>
#include <iostream>
#include <QCoreApplication>
class D : public WindowFixture, public testing::WithParamInterface<const char*> { protected:
 std::string PortKey() const override { return GetParam()+1; }
 // The first character of the parameter selects the adapters: 'd' takes the described ones,
 // another letter an empty description. PortKey skips that character, so "d4702132000_01" opens
 // port "4702132000_01".
 std::string AdapterDescription() const override { return GetParam()[0]=='d' ? DescribedAdapters() : std::string(); } };
TEST_P(D, Dump) {
  std::cout<<"== "<<PortKey()<<" ready "<<dlg->receptionReady<<" status "<<StatusText().toStdString()<<"\n";
  for (int i=0;i<dlg->ComboGetCount(IDC_MODULATION);++i) std::cout<<" mod["<<dlg->ComboGetLBText(IDC_MODULATION,i).toStdString()<<"]";
  std::cout<<" sel "<<dlg->ComboGetCurSel(IDC_MODULATION)<<"\n";
  for (int i=0;i<dlg->ComboGetCount(IDC_MODULATION_OPTION);++i) std::cout<<" opt["<<dlg->ComboGetLBText(IDC_MODULATION_OPTION,i).toStdString()<<"]";
  std::cout<<" sel "<<dlg->ComboGetCurSel(IDC_MODULATION_OPTION)<<"\n";
  // The trace is not cleared beforehand, so this shows the calls made while the window was being
  // set up.
  for (const char* p : {"VzInpChannel::SetTunerFrequency","VzInpChannel::SetDemodControl","VzInpChannel::SetRxMode","VzInpChannel::Lnb","VzInpChannel::SetIoConfig","VzInpChannel::SetIpPars"}) std::cout<<"  "<<TracedCalls(p)<<"\n";
  // Gives pending paint and posted events a chance to be handled before the window is grabbed.
  for (int i=0;i<10;++i) QCoreApplication::processEvents();
  dlg->grab().save(QString("/tmp/w17_%1.png").arg(QString::fromStdString(PortKey())));
}
INSTANTIATE_TEST_SUITE_P(P, D, testing::Values("b4702145000_01","b4702145000_03","b4702154000_01","b4700235000_01","b4702131000_01","b4702138000_01","b4702138000_02","b4702138000_03","b4702138000_04","b4702139000_01","b4700234000_01","b4702137000_01","b4702137000_02","b4702160000_04","b4799999000_01","b4702180000_01","d4700238000_01","d4700238000_02","d4700122000_01","d4702132000_01","d4700236000_01"));
