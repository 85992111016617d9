#pragma once
// The controller simulator with its file-slot, bank and loader parts, both links
// wired to it over TCP loopback or a pseudo-terminal, in virtual or real time.
#include "FakeClock.h"
#include "Platform.h"
#include "Unitglmod.h"
#include "sim_banks.h"
#include "sim_files.h"
#include "sim_loader.h"
#include "test_link_kit.h"

// A progress bar that remembers what it was told.
class TRecordingProgress : public TProgress {
public:
    void SetMax(int m) override {
        max = m;
        maxes.push_back(m);
    }
    int Max() const override { return max; }
    void SetPosition(int p) override {
        position = p;
        ++moves;
    }
    int Position() const override { return position; }
    void SetVisible(bool v) override { visible = v; }
    int max = 100, position = 0, moves = 0;
    bool visible = false;
    std::vector<int> maxes;
};

struct TTransferRig {
    explicit TTransferRig(TTransport t, bool virtualTime = true) : base(t, virtualTime) {
        gl.LanFlag = base.link.LanFlag;
        gl.IpAddress = base.link.IpAddress;
        gl.TcpPort = base.link.TcpPort;
        gl.Socket = &base.socket;
        gl.ComPort = base.link.ComPort;
        gl.Progress = &glProgress;
        base.link.Progress = &saProgress;
    }
    // The simulator stops before the parts whose handlers it calls go away.
    ~TTransferRig() { base.sim.Stop(); }

    TFakeClock* clock() { return base.clock.get(); }
    TSA& sa() { return base.link; }

    TSimLink base;
    TBankSim banks{base.sim};
    TFileSlotSim files{base.sim};
    TLoaderSim loader{base.sim};
    TGLMOD gl;
    TRecordingProgress glProgress, saProgress;
};

inline const char* TransportName(TTransport t) { return t == TTransport::Tcp ? "Tcp" : "Pty"; }
