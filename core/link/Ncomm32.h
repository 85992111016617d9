#pragma once
// Serial-port component. One port handle for the whole process: every instance
// addresses the same open port, opening through one closes whatever was open.
#include <cstdint>
#include <string>

#include <termios.h>

class TNComm32 {
public:
    TNComm32();
    ~TNComm32();  // does not close the port
    TNComm32(const TNComm32&) = delete;
    TNComm32& operator=(const TNComm32&) = delete;

    // "COM"+n or "\\.\COM"+n, resolved through the port map.
    std::string DeviceName = "COM1";
    uint16_t InBuf = 4096;
    uint16_t OutBuf = 4096;
    bool CheckOnOpen = false;  // check the port map before opening
    bool CheckAlways = false;  // check the port answers before each operation

    uint32_t Baud() const { return baud_; }
    uint8_t Parity() const { return parity_; }      // 0 none, 1 odd, 2 even
    uint8_t StopBits() const { return stopBits_; }  // 0 one, 1 one and a half, 2 two
    uint8_t ByteSize() const { return byteSize_; }
    // Stored at once; applied to an open port at once (message box on failure).
    void SetBaud(uint32_t value);
    void SetParity(uint8_t value);
    void SetStopBits(uint8_t value);
    void SetByteSize(uint8_t value);

    // 0 on success, else the failing step: 1 open/not listed, 2 read settings,
    // 3 set time-outs, 4 read line settings, 5 set line settings.
    int Open();
    void Close();
    bool Enabled() const;
    // The open port's device has gone: hung up (the other side of a pseudo-terminal
    // closed, an adapter pulled out), or its path now names another device or none.
    // Writes to such a handle go nowhere; only a new Open finds the device again.
    bool DeviceLost() const;
    bool IsCommActive();
    // Reads count bytes; returns once they are in or 250 ms pass between two bytes.
    // False on an empty queue (at once), a closed port or a read error.
    bool Read(void* buffer, int count);
    // Bytes the last Read delivered.
    int LastReadCount() const { return lastRead_; }
    bool Write(const void* buffer, int count);
    bool WriteByte(uint8_t value);
    int InQueCount();
    void PurgeIn();
    void PurgeOut();
    bool SetRTS();
    bool ClearRTS();
    bool SetDTR();
    bool ClearDTR();
    bool ExistsCurrentPort();
    // The first run of decimal digits in text, 0 when none.
    static int NumDaVet(const char* text);
    int PortNumber() const { return portNumber_; }

    static constexpr int ReadIntervalMs = 250;
    // Bytes written through any instance since the start: a peer on a pseudo-terminal
    // compares it with what it has read to know that nothing is still in the kernel.
    static uint64_t BytesWritten();
    // The same for the bytes written to one device (its st_rdev).
    static uint64_t BytesWrittenTo(uint64_t device);

private:
    bool Usable();
    bool ApplyLine(const char* errorText);
    bool ModemLine(unsigned long request, int bits);

    uint32_t baud_ = 38400;
    uint8_t parity_ = 0;
    uint8_t stopBits_ = 2;
    uint8_t byteSize_ = 8;
    int portNumber_ = 0;
    int lastRead_ = 0;
    int lastQueue_ = 0;  // input-queue count of this instance's last check
    termios dcb_{};
    bool haveDcb_ = false;
};
