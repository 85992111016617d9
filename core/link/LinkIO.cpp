/*
 * Puts the serial port and the LAN socket behind one transport interface. The LAN side reads the
 * link's address, port and socket pointer by reference on every call, and a null socket counts as
 * closed with nothing queued.
 */
#include "LinkIO.h"

#include "LinkBase.h"
#include "Platform.h"

bool TSerialTransport::Open(int& lastError) {
    // The serial component reports success with 0.
    if (comm_.Open() == 0) return true;
    lastError = LinkPortNotOpened;
    return false;
}

int TSerialTransport::ReadQueued(uint8_t* dest, int count) {
    if (count <= 0) return 0;
    // A failed read returns 0, not a partial count.
    return comm_.Read(dest, count) ? comm_.LastReadCount() : 0;
}

bool TLanTransport::Open(int&) {
    if (!socket_) return false;
    TClientSocket& s = *socket_;
    if (s.Active() && s.Port == port_ && s.Address == address_) {
        s.Open();
        // A pump after opening lets the socket state update before Active is checked.
        pump_();
        return s.Active();
    }
    s.Close();
    s.Port = port_;
    s.Address = address_;
    for (int attempt = 0; attempt < 3; ++attempt) {
        s.Open();
        Sleep(500);
        pump_();
        if (s.Active()) break;
    }
    return s.Active();
}

void TLanTransport::Send(const uint8_t* bytes, int count) {
    if (socket_) socket_->SendBuf(bytes, count);
}

bool TLanTransport::IsOpen() const { return socket_ && socket_->Active(); }

int TLanTransport::BytesWaiting() { return socket_ ? socket_->ReceiveLength() : 0; }

int TLanTransport::ReadQueued(uint8_t* dest, int count) {
    if (!socket_ || count <= 0) return 0;
    int got = 0;
    // The loop stops once count bytes have arrived or the socket returns nothing more.
    while (got < count) {
        const int n = socket_->ReceiveBuf(dest + got, count - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}
