// Controllers that read banks their own way: one answers every header read with the
// whole 256-byte header whatever count it asks, one leaves reads of a count the system
// never asks unanswered, one answers no bank read while a program runs. The
// identification of a display with absent LED boards, the bank list and every device
// query right after an absent board's give, against each, exactly what the controller
// holds, and so the same as against a controller that honours every count. Over the pty
// and TCP, in the link's time.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "Configuration.h"
#include "RandomBytes.h"
#include "SystemIdentity.h"
#include "sim_units.h"
#include "transfer_rig.h"

namespace {

enum class TMode { None, WholeHeader, UnusedCountsSilent, SilentWhileRunning };

struct TModeCase {
    TTransport transport;
    TMode mode;
    bool running;  // a program runs while the device is asked
};

std::string Name(const ::testing::TestParamInfo<TModeCase>& info) {
    static const char* const modes[] = {"Honoured", "WholeHeader", "UnusedCountsSilent", "SilentWhileRunning"};
    return std::string(TransportName(info.param.transport)) + modes[static_cast<int>(info.param.mode)] +
           (info.param.running ? "Running" : "");
}

// Two displays behind one power unit: display 1 with 1 of its 6 LED boards, display 2
// with all but board 4; displays 3 and 4 absent. Banks 1, 3 and 9 hold programs.
struct TModeRig {
    TModeRig(TTransport t, TMode m) : mode(m), rig(t, true) {
        const bool tcp = t == TTransport::Tcp;
        for (TLinkBase* link : {static_cast<TLinkBase*>(&sa()), static_cast<TLinkBase*>(&gl())}) {
            link->ReplyTimeout = tcp ? 2000 : 1000;
            link->Tries = 2;
        }
        sa().LanSendPause = tcp ? 350 : 0;
        gl().LanSendPause = tcp ? 600 : 0;
        gl().PanelAcross = 1;
        gl().PanelDown = 1;
        sim().UseLinkTime();
        sim().SetPlayState('4');
        sim().SetSetupByte(0x87);
        units.SetPower(0, "3.05");
        units.AddDisplay(1, "1.7", "2.40", 1);
        units.AddDisplay(2, "1.8", "2.41", 6);
        units.SetLed(2, 4, "2.41", SimUnitState::Absent);
        Hold(1, "One.prg", 100);
        Hold(3, "Three.prg", 300);
        Hold(9, "Nine.prg", 40);
        // The bank part that answers is the rig's own (its handler comes first).
        rig.banks.SetWholeHeaderAlways(mode == TMode::WholeHeader);
        rig.banks.SetUnusedCountsSilent(mode == TMode::UnusedCountsSilent);
        rig.banks.SetSilentWhileRunning(mode == TMode::SilentWhileRunning);
    }
    ~TModeRig() {
        gl().Disconnect();
        sa().Disconnect();
    }
    TSA& sa() { return rig.sa(); }
    TGLMOD& gl() { return rig.gl; }
    TControllerSim& sim() { return rig.base.sim; }

    void Hold(int bank, const std::string& name, size_t size) {
        TBankSim::Bank b;
        b.header.assign(256, 0);
        b.header[2] = static_cast<uint8_t>(bank - 1);
        b.header[7] = static_cast<uint8_t>(size);
        b.header[6] = static_cast<uint8_t>(size >> 8);
        for (size_t i = 0; i < name.size(); ++i) b.header[128 + i] = static_cast<uint8_t>(name[i]);
        b.data = RandomBytes(size, static_cast<uint32_t>(bank));
        rig.banks.Put(bank, b);
    }
    // Run and Stop as the program memory page sends them.
    void Run(int bank) {
        sa().SendTextLine("\xA7PRG" + std::to_string(bank), 1, false, 4, 1);
        Sleep(100);
        ASSERT_EQ(sim().ProgramRunning(), bank);
    }
    void Stop() {
        sa().SendTextLine("\xA7PRG99", 1, false, 4, 1);
        Sleep(100);
        ASSERT_EQ(sim().ProgramRunning(), 0);
    }

    // What the controller holds for a unit or board: its version, "" when absent.
    std::string Held(SimUnitKind kind, int index, int board = 0) {
        return units.State(kind, index, board) == SimUnitState::Present ? units.Version(kind, index, board) : "";
    }

    TMode mode;
    TTransferRig rig;
    TUnitsSim units{rig.base.sim, rig.loader};
};

// What one run gave, line by line, each line checked against the controller as it came.
using TResults = std::vector<std::string>;

TResults Identify(TModeRig& r) {
    TFoundUnits found;
    const TSistema s = ScanSystemVersions(r.sa(), found, {});
    TResults out;
    auto line = [&](const std::string& what, const std::string& got, const std::string& held) {
        EXPECT_EQ(got, held) << what;
        out.push_back(what + " " + got);
    };
    for (int i = 0; i < 4; ++i) line("power unit " + std::to_string(i + 1), s.PowerVersions[i], r.Held(SimUnitKind::Power, i));
    for (int d = 1; d <= 4; ++d) {
        line("display " + std::to_string(d), s.CpuVersions[d - 1], r.Held(SimUnitKind::Cpu, d));
        for (int b = 1; b <= 6; ++b)
            line("LED board " + std::to_string(d) + "." + std::to_string(b), s.BoardVersions[d - 1][b - 1],
                 r.Held(SimUnitKind::Cpu, d).empty() ? "" : r.Held(SimUnitKind::Led, d, b));
    }
    EXPECT_EQ(s.PowerCount, 1);
    EXPECT_EQ(s.DisplayCount, 2);
    EXPECT_EQ(s.BoardCount, 6);
    out.push_back("counts " + std::to_string(s.PowerCount) + " " + std::to_string(s.DisplayCount) + " " +
                  std::to_string(s.BoardCount));
    return out;
}

// The list: every bank that answers with the name the controller holds for it, and
// every bank but the silent ones answering.
TResults List(TModeRig& r, const std::set<int>& silent = {}) {
    std::vector<std::string> names, info;
    EXPECT_TRUE(r.gl().ReadBankList(nullptr, names, false, info));
    TResults out;
    for (int i = 0; i < 16; ++i) {
        const bool answered = i < static_cast<int>(r.gl().BankAnswered.size()) && r.gl().BankAnswered[static_cast<size_t>(i)];
        const std::string name = i < static_cast<int>(names.size()) ? names[static_cast<size_t>(i)] : "?";
        const std::string held = TGLMOD::DecodeBankHeader(r.rig.banks.Get(i + 1).header.data()).Name;
        EXPECT_EQ(answered, silent.count(i + 1) == 0) << "bank " << i + 1 << " answered";
        EXPECT_EQ(name, answered ? held : "") << "bank " << i + 1;
        out.push_back("bank " + std::to_string(i + 1) + (answered ? " " + name : " -"));
    }
    return out;
}

// ---- Device queries right after an absent board's, to the same address ----

struct TQuery {
    const char* what;
    int address;  // of the absent board asked first, and of the query
    int board;    // the absent board
    std::function<std::string(TModeRig&)> ask;   // the answer as text, "" failed
    std::function<std::string(TModeRig&)> held;  // what the controller holds
};

std::string StatusText(const ControllerStatus& s) {
    std::ostringstream o;
    o << s.Temperature << " " << s.FlashError << " " << s.SensorError;
    return o.str();
}

const TQuery Queries[] = {
    {"version of display 2", 2, 4, [](TModeRig& r) { return r.sa().ReadVersionAt(2); },
     [](TModeRig& r) { return r.Held(SimUnitKind::Cpu, 2); }},
    {"LED board 2.3", 2, 4, [](TModeRig& r) { return r.sa().ReadSubBoardVersion(2, 3); },
     [](TModeRig& r) { return r.Held(SimUnitKind::Led, 2, 3); }},
    {"LED board 2.5", 2, 4, [](TModeRig& r) { return r.sa().ReadSubBoardVersion(2, 5); },
     [](TModeRig& r) { return r.Held(SimUnitKind::Led, 2, 5); }},
    {"version of display 1", 1, 2, [](TModeRig& r) { return r.sa().ReadVersionAt(1); },
     [](TModeRig& r) { return r.Held(SimUnitKind::Cpu, 1); }},
    {"status", ControllerAddress, 3,
     [](TModeRig& r) {
         ControllerStatus s;
         return r.sa().ReadStatus(s) ? StatusText(s) : "";
     },
     [](TModeRig&) {
         const std::string held("\x40\x40\x61", 3);
         return StatusText(DecodeStatus(reinterpret_cast<const uint8_t*>(held.data())));
     }},
    {"version of the power unit", ControllerAddress, 3, [](TModeRig& r) { return r.sa().ReadVersion(); },
     [](TModeRig& r) { return r.Held(SimUnitKind::Power, 0); }},
    {"clock", ControllerAddress, 3,
     [](TModeRig& r) {
         const auto t = r.sa().ReadClock();
         return t ? DateText(*t) : "";
     },
     [](TModeRig& r) { return DateText(*DigitsToDateTime(r.sim().ClockDigits())); }},
    {"configuration", ControllerAddress, 3,
     [](TModeRig& r) {
         DisplayConfiguration c;
         if (!r.sa().ReadConfiguration(c)) return std::string();
         uint8_t block[ConfigurationBlockSize];
         EncodeConfiguration(c, block);
         return std::string(reinterpret_cast<const char*>(block), sizeof block);
     },
     [](TModeRig& r) { return r.sim().ConfigBlock(); }},
    {"setup parameter", ControllerAddress, 3,
     [](TModeRig& r) {
         const int v = r.sa().ReadSetupParameter();
         return v < 0 ? std::string() : std::to_string(v);
     },
     [](TModeRig& r) { return std::to_string((r.sim().SetupByte() + 0x80) % 256); }},
    {"play state", ControllerAddress, 3,
     [](TModeRig& r) {
         const int v = r.sa().ReadPlayState();
         return v == 0 ? std::string() : std::to_string(v);
     },
     [](TModeRig&) { return std::to_string('4'); }},
};

// A controller that reads no bank while a program runs leaves no frame to get back in
// step with after an unanswered query to the controller itself: its status reply the owed
// try could take, its bank header it does not send. Such a query may fail then (with its
// error), never answer wrong; those come last, and are left out of the comparison.
TResults AskAfterAbsentBoards(TModeRig& r, bool controllerMayFail) {
    TResults out;
    for (const TQuery& q : Queries) {
        r.sa().TargetAddress = ControllerAddress;
        EXPECT_EQ(r.sa().ReadSubBoardVersion(q.address, q.board), "") << "the absent board before the " << q.what;
        r.sa().TargetAddress = q.address;
        const std::string got = q.ask(r);
        if (controllerMayFail && q.address == ControllerAddress) {
            if (got.empty())
                EXPECT_NE(r.sa().LastError, LinkSuccess) << q.what << " failed without an error";
            else
                EXPECT_EQ(got, q.held(r)) << q.what << " right after absent board " << q.address << "." << q.board;
            continue;
        }
        EXPECT_EQ(got, q.held(r)) << q.what << " right after absent board " << q.address << "." << q.board
                                  << " (error " << r.sa().LastError << ")";
        out.push_back(std::string(q.what) + " " + got);
    }
    r.sa().TargetAddress = ControllerAddress;
    return out;
}

class LinkModes : public ::testing::TestWithParam<TModeCase> {
protected:
    // The same steps against this case's controller and, unless it is one, against a
    // controller that honours every count (a program running there too): the results
    // must be the controller's own, and the same.
    void Compare(const std::function<TResults(TModeRig&)>& steps) {
        auto run = [&](TMode mode) {
            TModeRig r(GetParam().transport, mode);
            EXPECT_TRUE(r.sa().Connect());
            EXPECT_EQ(r.gl().Connect(), 0);
            if (GetParam().running) r.Run(3);
            return steps(r);
        };
        const TResults got = run(GetParam().mode);
        if (GetParam().mode == TMode::None) return;
        SCOPED_TRACE("against a controller that honours every count");
        EXPECT_EQ(got, run(TMode::None));
    }
};

TEST_P(LinkModes, TheIdentificationFindsEveryBoardThatIsThere) {
    Compare([](TModeRig& r) { return Identify(r); });
}

// After the identification (its absent units and boards still owed), and with one bank
// whose header is never answered, so that the reads after it follow unanswered ones.
TEST_P(LinkModes, TheBankListGivesTheControllersBanks) {
    Compare([this](TModeRig& r) {
        TFoundUnits found;
        ScanSystemVersions(r.sa(), found, {});  // its results are the test above's
        TResults out;
        if (GetParam().running) {
            if (r.mode == TMode::SilentWhileRunning) {
                // No bank read answered: no bank listed, none reported wrong.
                std::vector<std::string> names, info;
                EXPECT_TRUE(r.gl().ReadBankList(nullptr, names, false, info));
                EXPECT_EQ(r.gl().BanksRead, 0);
                for (const std::string& n : names) EXPECT_EQ(n, "");
            }
            r.Stop();
        }
        for (const std::string& l : List(r)) out.push_back(l);
        r.rig.banks.SetSilentBanks({2});
        for (const std::string& l : List(r, {2})) out.push_back("silent 2: " + l);
        return out;
    });
}

TEST_P(LinkModes, EveryQueryRightAfterAnAbsentBoardsIsRight) {
    const bool controllerMayFail = GetParam().mode == TMode::SilentWhileRunning;
    Compare([=](TModeRig& r) { return AskAfterAbsentBoards(r, controllerMayFail); });
}

std::vector<TModeCase> Cases() {
    std::vector<TModeCase> out;
    for (TTransport t : {TTransport::Pty, TTransport::Tcp}) {
        out.push_back({t, TMode::None, false});
        out.push_back({t, TMode::WholeHeader, false});
        out.push_back({t, TMode::UnusedCountsSilent, false});
        out.push_back({t, TMode::SilentWhileRunning, true});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Link, LinkModes, ::testing::ValuesIn(Cases()), Name);

}  // namespace
