#pragma once
// Link I/O: the line a link talks on, the serial port or the LAN socket. A link
// picks one when it connects; from then on it only sends, counts and reads
// through it.
#include <cstdint>
#include <functional>
#include <string>

#include "ClientSocket.h"
#include "Ncomm32.h"

class TLinkTransport {
public:
    virtual ~TLinkTransport() = default;
    // Makes the line usable. A failure that has a last-error code of its own (the
    // serial port's 1) leaves it in lastError; a LAN failure has none.
    virtual bool Open(int& lastError) = 0;
    // Ends the link's use of the line: the serial port closes; the socket, which the
    // main window owns, stays connected.
    virtual void Close() = 0;
    virtual void Send(const uint8_t* bytes, int count) = 0;
    virtual int BytesWaiting() = 0;
    // Reads up to count queued bytes; returns how many came.
    virtual int ReadQueued(uint8_t* dest, int count) = 0;
    // The serial port open, or the socket connected.
    virtual bool IsOpen() const = 0;
    // Which connection of the line is in use: another number once the line was
    // connected anew, so that nothing the old connection owed can still come; 0 for a
    // line that stays the same line when it is opened again (a serial port).
    virtual uint64_t Connection() const = 0;
};

// The process's serial port through a link's component, opened with the device
// name and baud rate the link has set on it.
class TSerialTransport : public TLinkTransport {
public:
    explicit TSerialTransport(TNComm32& comm) : comm_(comm) {}
    bool Open(int& lastError) override;
    void Close() override { comm_.Close(); }
    void Send(const uint8_t* bytes, int count) override { comm_.Write(bytes, count); }
    int BytesWaiting() override { return comm_.InQueCount(); }
    int ReadQueued(uint8_t* dest, int count) override;
    // A port whose device went away counts as closed, so the next connect opens it anew.
    bool IsOpen() const override { return comm_.Enabled() && !comm_.DeviceLost(); }
    // The controller at the other end of the wire still answers what it was sent.
    uint64_t Connection() const override { return 0; }

private:
    TNComm32& comm_;
};

// The main window's client socket, pointed at the link's address and port.
class TLanTransport : public TLinkTransport {
public:
    // The references are the link's settings, read at every use; pump is the link's
    // message pump.
    TLanTransport(TClientSocket*& socket, const std::string& address, const int& port, std::function<void()> pump)
        : socket_(socket), address_(address), port_(port), pump_(std::move(pump)) {}
    // A socket already connected to the address and port is kept (Open, one pump);
    // otherwise it is closed, pointed there and opened with up to 3 attempts of Open,
    // 500 ms sleep and one pump, stopping once it is active.
    bool Open(int& lastError) override;
    void Close() override {}
    void Send(const uint8_t* bytes, int count) override;
    int BytesWaiting() override;
    int ReadQueued(uint8_t* dest, int count) override;
    bool IsOpen() const override;
    uint64_t Connection() const override { return socket_ ? socket_->Connection() : 0; }

private:
    TClientSocket*& socket_;
    const std::string& address_;
    const int& port_;
    std::function<void()> pump_;
};
